#include "Orrery/Saving/XMLDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "support/FileText.h"
#include "support/TempDir.h"

using Orrery::XMLDocument;
using Element = XMLDocument::XMLElement;

namespace {

std::shared_ptr<Element> Make(const std::string& name) { return std::make_shared<Element>(name); }

// The process's own folder, removed when the test program ends.
std::string TempPath(const std::string& leaf) {
    static const testsupport::TempDir dir("xml");
    return (dir / leaf).string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

using testsupport::ReadFile;

}  // namespace

TEST(XMLSerialiser, ExactBytes) {
    // Self-closing element with two attributes.
    auto e = Make("Item");
    e->AddAttribute("a", "1");
    e->AddAttribute("b", -42);
    EXPECT_EQ(e->GetString(""), "<Item a=\"1\" b=\"-42\"/>");

    // Three levels: four and eight blanks; closing tags at their element's indent.
    auto players = Make("Players");
    auto profiles = Make("Profiles");
    auto leaf = Make("P");
    leaf->AddAttribute("name", "Ann");
    profiles->AddElement(leaf);
    players->AddElement(profiles);
    EXPECT_EQ(players->GetString(""),
              "<Players>\n    <Profiles>\n        <P name=\"Ann\"/>\n    </Profiles>\n</Players>");

    // Text only: one line.
    auto t = Make("T");
    t->SetText("hello");
    EXPECT_EQ(t->GetString("  "), "  <T>hello</T>");

    // Text and children: text, indented child, closing tag at the line start.
    auto tc = Make("R");
    tc->SetText("txt");
    tc->AddElement(Make("C"));
    EXPECT_EQ(tc->GetString(""), "<R>txt    <C/>\n</R>");
}

TEST(XMLSerialiser, DuplicateAttributesAllWrittenFirstOneSeen) {
    auto e = Make("E");
    e->AddAttribute("k", "first");
    e->AddAttribute("k", "second");
    EXPECT_EQ(e->GetString(""), "<E k=\"first\" k=\"second\"/>");
    EXPECT_TRUE(e->HasAttribute("k"));
    EXPECT_FALSE(e->HasAttribute("K"));
    EXPECT_EQ(e->GetAttributeString("k"), "first");
}

TEST(XMLSerialiser, EscapesSoTheFileReadsBack) {
    auto e = Make("E");
    e->AddAttribute("v", "say \"hi\" & <go>");
    e->AddAttribute("plain", "C:\\Games\\x y_1.png");
    e->SetText("1 < 2 & \"q\" > 0");
    const std::string s = e->GetString("");
    EXPECT_EQ(s, "<E v=\"say &quot;hi&quot; &amp; &lt;go&gt;\" plain=\"C:\\Games\\x y_1.png\">"
                 "1 &lt; 2 &amp; \"q\" &gt; 0</E>");
    XMLDocument doc("");
    ASSERT_TRUE(doc.LoadFromMemory(s.data(), s.size()));
    auto r = doc.GetRootPtr();
    EXPECT_EQ(r->GetAttributeString("v"), "say \"hi\" & <go>");
    EXPECT_EQ(r->GetAttributeString("plain"), "C:\\Games\\x y_1.png");
    EXPECT_EQ(r->text, "1 < 2 & \"q\" > 0");
    EXPECT_EQ(r->GetString(""), s);
}

TEST(XMLSerialiser, AttributeIntegerDecimal) {
    auto e = Make("E");
    e->AddAttribute("z", 0);
    e->AddAttribute("m", -2147483647 - 1);
    e->AddAttribute("p", 2147483647);
    EXPECT_EQ(e->GetString(""), "<E z=\"0\" m=\"-2147483648\" p=\"2147483647\"/>");
}

TEST(XMLAttributeInt, StreamSemantics) {
    struct Case { const char* value; int expected; } cases[] = {
        {"12", 12}, {"  7", 7}, {"-1", -1}, {"+5", 5}, {"12abc", 12}, {"3.9", 3},
        {"abc", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        auto e = Make("E");
        e->AddAttribute("v", c.value);
        EXPECT_EQ(e->GetAttributeInt("v"), c.expected) << c.value;
    }
    EXPECT_EQ(Make("E")->GetAttributeInt("missing"), 0);
    EXPECT_EQ(Make("E")->GetAttributeString("missing"), "");
}

TEST(XMLLoad, BuildsTreeFromFirstElement) {
    const std::string path = TempPath("load.xml");
    WriteFile(path,
              "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<Root a=\"1\" b=\" x  y \">\r\n"
              "  <First>  some   text  </First>\r\n  <Second k=\"&amp;\"><Inner/>after</Second>\r\n"
              "</Root>\r\n<Other/>\r\n");
    XMLDocument doc("Old");
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.GetErrorId(), 0);
    auto r = doc.GetRootPtr();
    EXPECT_EQ(r->GetName(), "Root");
    ASSERT_EQ(r->attributes.size(), 2u);
    EXPECT_EQ(r->attributes[0]->name, "a");
    EXPECT_EQ(r->attributes[1]->value, " x  y ");
    ASSERT_EQ(r->children.size(), 2u);
    EXPECT_EQ(r->children[0]->text, "some text");
    EXPECT_EQ(r->children[1]->GetAttributeString("k"), "&");
    EXPECT_EQ(r->children[1]->text, "");  // text after a child element is dropped
    ASSERT_EQ(r->children[1]->children.size(), 1u);
}

TEST(XMLLoad, FailureKeepsRootAndReportsErrorId) {
    XMLDocument doc("Keep");
    doc.GetRootPtr()->AddAttribute("x", "1");

    EXPECT_FALSE(doc.Load(TempPath("does_not_exist.xml")));
    EXPECT_EQ(doc.GetErrorId(), 2);

    const std::string empty = TempPath("empty.xml");
    WriteFile(empty, "");
    EXPECT_FALSE(doc.Load(empty));
    EXPECT_EQ(doc.GetErrorId(), 12);

    const std::string bad = TempPath("bad.xml");
    WriteFile(bad, "<a b=\"x\"y\"/>");
    EXPECT_FALSE(doc.Load(bad));
    EXPECT_NE(doc.GetErrorId(), 0);

    const std::string onlyDecl = TempPath("decl.xml");
    WriteFile(onlyDecl, "<?xml version=\"1.0\"?>\n<!-- nothing -->\n");
    EXPECT_FALSE(doc.Load(onlyDecl));

    EXPECT_EQ(doc.GetRootPtr()->GetName(), "Keep");
    EXPECT_EQ(doc.GetRootPtr()->GetAttributeString("x"), "1");
}

TEST(XMLSave, WritesExactBytesAndCreatesFolders) {
    const std::string path = TempPath("sub/dir/save.xml");
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    XMLDocument doc("Players");
    auto p = Make("Profiles");
    p->AddAttribute("current", "Ann \"the\" <best>");
    doc.GetRootPtr()->AddElement(p);
    p->AddElement(Make("Player"));
    ASSERT_TRUE(doc.Save(path));
    // On disk every line feed is CR LF; nothing else changes.
    std::string crlf;
    for (char c : doc.GetRootPtr()->GetString("")) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_NE(crlf.find("\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(path), crlf);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    XMLDocument back("");
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.GetRootPtr()->children.at(0)->GetAttributeString("current"), "Ann \"the\" <best>");
    // Loading reads the CR LF form back to the same tree.
    EXPECT_EQ(back.GetRootPtr()->GetString(""), doc.GetRootPtr()->GetString(""));
}

TEST(XMLSave, LeadingBackslashIsTheProgramsFolder) {
    // "\\x" names a file in the program's folder, never the file-system root.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::filesystem::path folder = std::filesystem::path(std::string(exe, size_t(n))).parent_path();
    const std::string leaf = "lumaris_backslash_" + std::to_string(::getpid());
    XMLDocument doc("Root");
    ASSERT_TRUE(doc.Save("\\" + leaf + "\\f.xml"));
    EXPECT_TRUE(std::filesystem::exists(folder / leaf / "f.xml"));
    EXPECT_FALSE(std::filesystem::exists("/" + leaf));
    std::filesystem::remove_all(folder / leaf);
}

TEST(XMLSave, FailureIsReportedAndOldFileKept) {
    const std::string path = TempPath("keep.xml");
    WriteFile(path, "<old/>");
    // A folder where the temporary file should go makes the save fail.
    std::filesystem::create_directories(path + ".tmp");
    XMLDocument doc("New");
    EXPECT_FALSE(doc.Save(path));
    EXPECT_EQ(ReadFile(path), "<old/>");
    std::filesystem::remove_all(path + ".tmp");
}
