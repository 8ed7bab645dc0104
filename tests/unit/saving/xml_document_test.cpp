#include "Orrery/Saving/XMLDocument.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/FileText.h"
#include "support/SaveFolder.h"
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
  EXPECT_EQ(s,
            "<E v=\"say &quot;hi&quot; &amp; &lt;go&gt;\" plain=\"C:\\Games\\x y_1.png\">"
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
  struct Case {
    const char* value;
    int expected;
  } cases[] = {
      {"12", 12}, {"  7", 7}, {"-1", -1}, {"+5", 5}, {"12abc", 12}, {"3.9", 3}, {"abc", 0}, {"", 0},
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

// Save and Load resolve a path alike: relative paths and a leading backslash
// (the game's folder on Windows) are taken from the game's folder, the working
// folder; an absolute path stays as it is. What Save wrote, Load finds.
TEST(XMLSave, LoadFindsWhatSaveWrote) {
  testsupport::TempDir game("xml-paths");
  const testsupport::WorkingFolder inGame(game.path());
  struct Case {
    std::string path;
    std::filesystem::path onDisk;
  } cases[] = {
      {"saves\\Relative.xml", game / "saves" / "Relative.xml"},
      {"plain.xml", game / "plain.xml"},
      {"\\Lead\\f.xml", game / "Lead" / "f.xml"},
      {(game / "abs" / "a.xml").string(), game / "abs" / "a.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    XMLDocument doc("Root");
    doc.GetRootPtr()->AddAttribute("p", c.path);
    ASSERT_TRUE(doc.Save(c.path));
    EXPECT_TRUE(std::filesystem::is_regular_file(c.onDisk));
    XMLDocument back("");
    ASSERT_TRUE(back.Load(c.path));
    EXPECT_EQ(back.GetRootPtr()->GetAttributeString("p"), c.path);
  }
  EXPECT_FALSE(std::filesystem::exists("/Lead/f.xml"));
}

TEST(XMLSave, FailureIsReportedAndOldFileKept) {
  const std::string path = TempPath("keep.xml");
  WriteFile(path, "<old/>");
  // A write that fails (beyond the file-size limit, as on a full disk).
  XMLDocument doc("New");
  doc.GetRootPtr()->SetText(std::string(4096, 'n'));
  std::string error;
  EXPECT_FALSE(testsupport::WithFileSizeLimit(1024, [&] { return doc.SaveFile(path, &error); }));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "<old/>");
  // No temporary file is left behind.
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_FALSE(XMLDocument::IsTemporaryFileName(e.path().filename().string())) << e.path();
}

// The temporary file is made under a fresh name, exclusively: what stands at
// the name earlier versions used (a link to a file elsewhere, a folder) is
// neither followed nor a hindrance (the link's target was overwritten and the
// link renamed over the file; a folder blocked every save).
TEST(XMLSave, TemporaryFileFollowsNothingAlreadyThere) {
  const std::string path = TempPath("users.xml");
  const std::string outside = TempPath("outside.txt");
  WriteFile(path, "<old/>");
  WriteFile(outside, "precious");
  for (int planted = 0; planted < 2; ++planted) {
    SCOPED_TRACE(planted == 0 ? "a link" : "a folder");
    std::filesystem::remove_all(path + ".tmp");
    if (planted == 0)
      std::filesystem::create_symlink(outside, path + ".tmp");
    else
      std::filesystem::create_directories(path + ".tmp/inside");
    XMLDocument doc("New");
    ASSERT_TRUE(doc.SaveFile(path));
    EXPECT_EQ(ReadFile(outside), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(path), "<New/>");
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp") || std::filesystem::is_directory(path + ".tmp"));
  }
  std::filesystem::remove_all(path + ".tmp");
}

// Several files written with one sync for all: each file's own result, and no
// temporary file left behind by the one that failed.
TEST(XMLSave, SeveralFilesWithOneSync) {
  testsupport::TempDir dir("several");
  std::vector<XMLDocument::SFileToWrite> files;
  for (int i = 0; i < 10; ++i) {
    XMLDocument::SFileToWrite f;
    f.path = (dir / ("f" + std::to_string(i) + ".xml")).string();
    f.bytes = "<F" + std::to_string(i) + "/>";
    files.push_back(f);
  }
  std::filesystem::create_directories(files[3].path + "/inside");  // cannot be renamed over
  WriteFile(files[5].path, "<old/>");
  XMLDocument::WriteFilesAtomically(files);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(files[i].written, i != 3);
    if (i != 3) {
      EXPECT_EQ(ReadFile(files[i].path), files[i].bytes);
    }
  }
  EXPECT_NE(files[3].error.find("cannot rename over"), std::string::npos) << files[3].error;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(XMLDocument::IsTemporaryFileName(e.path().filename().string())) << e.path();
}

TEST(XMLSave, TemporaryFileNames) {
  struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {"users.xml.tmp-a1B2c3", true},
      {"Bob_state.xml.tmp-zzzzzz", true},
      {"users.xml.tmp", true},
      {"Bob_state.xml.tmp", true},
      {"users.xml.tmp-a1B2c", false},
      {"users.xml.tmp-a1B2c3d", false},
      {"users.xml.tmp-a1B2c!", false},
      {"notes.tmp", false},
      {"users.xml", false},
      {".xml.tmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(XMLDocument::IsTemporaryFileName(c.name), c.temporary) << c.name;
}

namespace {

// Every byte but zero, as an attribute value alone, at a value's ends and
// doubled inside; in texts at the ends and doubled inside (the reader drops a
// text that is blank only).
std::shared_ptr<Element> EveryByteTree() {
  auto root = Make("Root");
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    auto e = Make("E");
    e->AddAttribute("alone", c);
    e->AddAttribute("around", c + "a" + c + c + "z" + c);
    e->SetText(c + "t" + c + c + "x" + c);
    root->AddElement(e);
  }
  auto utf8 = Make("U");
  const std::string text =
      "Zo\xC3\xAB \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";
  utf8->AddAttribute("v", text);
  utf8->SetText(text);
  root->AddElement(utf8);
  return root;
}

// The depth of our tree: the root alone is 1.
size_t Depth(const Element& e) {
  size_t deepest = 0;
  for (const auto& c : e.children) deepest = std::max(deepest, Depth(*c));
  return deepest + 1;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// A file the game wrote reads back equal, whatever bytes its values and texts
// hold (a lone carriage return came back as a line feed).
TEST(XMLRoundTrip, EveryByteInValuesAndTexts) {
  XMLDocument doc("");
  doc.GetRootPtr()->AddElement(EveryByteTree());
  const std::string path = TempPath("bytes.xml");
  ASSERT_TRUE(doc.SaveFile(path));
  XMLDocument back("");
  ASSERT_TRUE(back.LoadFile(path)) << back.GetErrorText();
  const auto& want = doc.GetRootPtr()->children.at(0)->children;
  const auto& got = back.GetRootPtr()->children;
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("byte " + std::to_string(i + 1));
    ASSERT_EQ(got[i]->attributes.size(), want[i]->attributes.size());
    for (size_t a = 0; a < want[i]->attributes.size(); ++a)
      EXPECT_EQ(got[i]->attributes[a]->value, want[i]->attributes[a]->value);
    EXPECT_EQ(got[i]->text, want[i]->text);
  }
  EXPECT_EQ(back.GetRootPtr()->GetString(""), doc.GetRootPtr()->children.at(0)->GetString(""));
  // Control characters are references in the file, so no reader changes them.
  EXPECT_NE(ReadFile(path).find("around=\"&#13;a&#13;&#13;z&#13;\""), std::string::npos);
  EXPECT_NE(ReadFile(path).find(">&#32;t &#32;x&#32;</E>"), std::string::npos);
}

// Files written before control characters were escaped hold them raw; they
// still read as they always did.
TEST(XMLRoundTrip, EarlierFormReadsAsBefore) {
  auto e = Make("E");
  e->AddAttribute("v", "tab\tline\nend\x7F");
  e->SetText("a  b");
  EXPECT_EQ(e->GetString("", XMLDocument::Escaping::MarkupOnly), "<E v=\"tab\tline\nend\x7F\">a  b</E>");
  EXPECT_EQ(e->GetString(""), "<E v=\"tab&#9;line&#10;end&#127;\">a &#32;b</E>");
  const std::string earlier = "<E v=\"tab\tline\r\nend\x7F\"/>";
  XMLDocument doc("");
  ASSERT_TRUE(doc.LoadFromMemory(earlier.data(), earlier.size()));
  EXPECT_EQ(doc.GetRootPtr()->GetAttributeString("v"), "tab\tline\nend\x7F");
}

// TinyXML's parser recurses once per level: 200,000 nested elements (1.4 MB)
// overflowed the stack. Deeper than the bound is refused before parsing, and so
// is a file of more nodes or attributes than the bounds (each costs TinyXML a
// few hundred bytes, and it checks each attribute against its element's others).
TEST(XMLLoad, DepthNodesAndAttributesAreBounded) {
  const size_t deep = 200000;
  std::string wide = "<a";
  for (size_t i = 0; i <= XMLDocument::kMaxAttributesPerElement; ++i) wide += " a" + std::to_string(i) + "=''";
  wide += "/>";
  struct Case {
    const char* what;
    std::string text;
    int error;
  } cases[] = {
      {"closed", Repeat("<a>", deep) + Repeat("</a>", deep), XMLDocument::kErrorTooDeep},
      {"never closed", Repeat("<Players>", deep), XMLDocument::kErrorTooDeep},
      {"self-closing leaf", "<r>" + Repeat("<a x='1'>", deep) + "<b/>", XMLDocument::kErrorTooDeep},
      // Character references run to the next ';': each one here hides an end tag
      // from a naive count, and TinyXML nests all the way down.
      {"ends hidden in references", Repeat("<a>&#x</a>x;", deep), XMLDocument::kErrorTooDeep},
      {"at the bound", Repeat("<a>", XMLDocument::kMaxDepth) + Repeat("</a>", XMLDocument::kMaxDepth), 0},
      {"one deeper", Repeat("<a>", XMLDocument::kMaxDepth + 1) + Repeat("</a>", XMLDocument::kMaxDepth + 1),
       XMLDocument::kErrorTooDeep},
      {"nodes", "<r>" + Repeat("<b/>", XMLDocument::kMaxNodes) + "</r>", XMLDocument::kErrorTooLarge},
      {"comments", "<r>" + Repeat("<!---->", XMLDocument::kMaxNodes) + "</r>", XMLDocument::kErrorTooLarge},
      {"attributes", "<r>" + Repeat("<b x='' y=''/>", XMLDocument::kMaxAttributes / 2 + 1) + "</r>",
       XMLDocument::kErrorTooLarge},
      {"wide element", wide, XMLDocument::kErrorTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = TempPath("deep.xml");
    WriteFile(path, c.text);
    XMLDocument doc("Keep");
    EXPECT_EQ(doc.LoadFile(path), c.error == 0);
    EXPECT_EQ(doc.GetErrorId(), c.error);
    if (c.error == 0)
      EXPECT_EQ(Depth(*doc.GetRootPtr()), XMLDocument::kMaxDepth);
    else
      EXPECT_EQ(doc.GetRootPtr()->GetName(), "Keep");
  }
}

// The depth is learnt by walking the bytes as TinyXML reads them: markup inside
// comments, CDATA, quoted values, references and declarations neither opens
// nor closes elements, just as TinyXML sees it.
TEST(XMLLoad, NestingWalkAgreesWithTheParser) {
  const char* documents[] = {
      "<a x=\"/>\" y='>' z=\"</a>\"><b w=\"&quot;/>\"/></a>",
      "<a><!-- <b><c></d> --><b/></a>",
      "<a><![CDATA[<b><c></a>]]><b><c/></b></a>",
      "<?xml version=\"1>0\" encoding='x>y'?><a><b/></a>",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>\xC3\xA9<b>\xE6\x97\xA5</b></a>",
      "<a>&#x</a>x;<b>&#12#</b></b>#3;<c/></b></a>",
      "<a x=\"&#x\" y=\"x;\"><b/></a>",
      "<a><!DOCTYPE <b>><? pi <c> ?>< d><b/></a>",
      "<a>text &amp; &unknown; <b>more</b> tail</a><!-- after --><c><d/></c>",
      "<a\t x = 'v' ><_b.c-d:e/></a>",
      "<?xml version='1.0'?>\n<a>\xFF\xFE<\xC3\xA9 x='\x80'/></a>",
      "<a><b/><b><c><d/></c></b></a>",
  };
  for (const char* d : documents) {
    SCOPED_TRACE(d);
    XMLDocument doc("");
    ASSERT_TRUE(doc.LoadFromMemory(d, std::strlen(d))) << doc.GetErrorText();
    EXPECT_EQ(XMLDocument::MeasureNesting(d, std::strlen(d)), Depth(*doc.GetRootPtr()));
  }
}

// Only a regular file of bounded size is read: a folder in a file's place was
// read as a file of huge size (std::bad_alloc), a pipe blocked the game.
TEST(XMLLoad, OnlyRegularFilesOfBoundedSize) {
  const std::string folder = TempPath("a-folder.xml");
  std::filesystem::create_directories(folder);
  const std::string pipe = TempPath("a-pipe.xml");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string big = TempPath("big.xml");
  WriteFile(big, "<a>");
  std::filesystem::resize_file(big, XMLDocument::kMaxFileBytes + 1);  // sparse: no disk used
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {folder, XMLDocument::kErrorNotAFile},
      {pipe, XMLDocument::kErrorNotAFile},
      {"/dev/zero", XMLDocument::kErrorNotAFile},
      {big, XMLDocument::kErrorTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    XMLDocument doc("Keep");
    EXPECT_FALSE(doc.LoadFile(c.path));
    EXPECT_EQ(doc.GetErrorId(), c.error);
    EXPECT_FALSE(doc.GetErrorText().empty());
    EXPECT_EQ(doc.GetRootPtr()->GetName(), "Keep");
  }
  std::string huge(XMLDocument::kMaxFileBytes + 1, ' ');
  XMLDocument doc("");
  EXPECT_FALSE(doc.LoadFromMemory(huge.data(), huge.size()));
  EXPECT_EQ(doc.GetErrorId(), XMLDocument::kErrorTooLarge);
  std::remove(pipe.c_str());
}

// The reader drops a text of blanks only: such texts are written as CDATA.
TEST(XMLRoundTrip, BlankOnlyTexts) {
  for (const std::string text : {" ", "  ", "\t", "\n \t\v\f"}) {
    auto e = Make("E");
    e->SetText(text);
    e->AddElement(Make("C"));
    const std::string s = e->GetString("");
    XMLDocument doc("");
    ASSERT_TRUE(doc.LoadFromMemory(s.data(), s.size())) << s;
    EXPECT_EQ(doc.GetRootPtr()->text, text) << s;
    EXPECT_EQ(doc.GetRootPtr()->children.size(), 1u);
  }
}

// What the reader would refuse is not written: the old file stays.
TEST(XMLSave, NothingBeyondTheReadersBoundsIsWritten) {
  const std::string path = TempPath("bounds.xml");
  WriteFile(path, "<old/>");
  XMLDocument wide("Root");
  for (size_t i = 0; i <= XMLDocument::kMaxNodes; ++i) wide.GetRootPtr()->AddElement(Make("e"));
  XMLDocument deep("Root");
  auto at = deep.GetRootPtr();
  for (size_t i = 0; i < XMLDocument::kMaxDepth; ++i) {
    auto child = Make("e");
    at->AddElement(child);
    at = child;
  }
  for (const XMLDocument* doc : {&wide, &deep}) {
    std::string error;
    EXPECT_FALSE(doc->SaveFile(path, &error));
    EXPECT_NE(error.find("to read back"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), "<old/>");
  }
}
