#include "Orrery/Saving/XMLDocument.h"

#include "platform/os/PathResolver.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace Orrery {

namespace {

void AppendEscaped(std::string& out, const std::string& value, bool quotes) {
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (quotes) out += "&quot;";
            else out += c;
            break;
        default: out += c; break;
        }
    }
}

// Builds our element tree from a TinyXML element: the first child node's text
// (when it is text), the attributes and the child elements, in document order.
void Fill(const TiXmlElement* from, XMLDocument::XMLElement& to) {
    const TiXmlNode* first = from->FirstChild();
    if (first && first->ToText()) to.text = first->ToText()->ValueStr();
    for (const TiXmlAttribute* a = from->FirstAttribute(); a; a = a->Next())
        to.AddAttribute(a->NameTStr(), a->ValueStr());
    for (const TiXmlElement* c = from->FirstChildElement(); c; c = c->NextSiblingElement()) {
        auto child = std::make_shared<XMLDocument::XMLElement>(c->ValueStr());
        Fill(c, *child);
        to.AddElement(child);
    }
}

std::string ExecutableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

}  // namespace

std::string XMLDocument::EscapeAttribute(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    AppendEscaped(out, value, true);
    return out;
}

std::string XMLDocument::EscapeText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    AppendEscaped(out, value, false);
    return out;
}

std::string XMLDocument::XMLAttribute::GetString() const {
    std::string out = name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
    return out;
}

void XMLDocument::XMLElement::AddElement(const std::shared_ptr<XMLElement>& child) {
    if (child) children.push_back(child);
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, const std::string& attrValue) {
    attributes.push_back(std::make_shared<XMLAttribute>(attrName, attrValue));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, const char* attrValue) {
    AddAttribute(attrName, std::string(attrValue ? attrValue : ""));
}

void XMLDocument::XMLElement::AddAttribute(const std::string& attrName, int attrValue) {
    AddAttribute(attrName, std::to_string(attrValue));
}

std::shared_ptr<XMLDocument::XMLAttribute> XMLDocument::XMLElement::FindAttribute(
    const std::string& attrName) const {
    for (const auto& a : attributes)
        if (a && a->name == attrName) return a;
    return nullptr;
}

bool XMLDocument::XMLElement::HasAttribute(const std::string& attrName) const {
    return FindAttribute(attrName) != nullptr;
}

std::string XMLDocument::XMLElement::GetAttributeString(const std::string& attrName) const {
    auto a = FindAttribute(attrName);
    return a ? a->value : std::string();
}

int XMLDocument::XMLElement::GetAttributeInt(const std::string& attrName) const {
    auto a = FindAttribute(attrName);
    if (!a) return 0;
    std::istringstream in(a->value);
    int v = 0;
    in >> v;
    return v;
}

void XMLDocument::XMLElement::AppendTo(std::string& out, const std::string& indent) const {
    out += indent;
    out += '<';
    out += name;
    for (const auto& a : attributes) {
        out += ' ';
        out += a->name;
        out += "=\"";
        AppendEscaped(out, a->value, true);
        out += '"';
    }
    if (text.empty() && children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (!text.empty()) AppendEscaped(out, text, false);
    else out += '\n';
    const std::string childIndent = indent + "    ";
    for (const auto& c : children) {
        c->AppendTo(out, childIndent);
        out += '\n';
    }
    if (text.empty()) out += indent;
    out += "</";
    out += name;
    out += '>';
}

std::string XMLDocument::XMLElement::GetString(const std::string& indent) const {
    std::string out;
    AppendTo(out, indent);
    return out;
}

XMLDocument::XMLDocument(const std::string& rootName)
    : root(std::make_shared<XMLElement>(rootName)) {}

XMLDocument::~XMLDocument() = default;

namespace {

bool TakeFirstElement(TiXmlDocument& doc, std::shared_ptr<XMLDocument::XMLElement>& root) {
    const TiXmlElement* first = doc.FirstChildElement();
    if (!first) return false;
    auto fresh = std::make_shared<XMLDocument::XMLElement>(first->ValueStr());
    Fill(first, *fresh);
    root = fresh;
    return true;
}

}  // namespace

bool XMLDocument::Load(const std::string& path) { return LoadFile(lux::os::ResolvePath(path)); }

bool XMLDocument::LoadFile(const std::string& diskPath) {
    TiXmlDocument doc;
    FILE* f = std::fopen(diskPath.c_str(), "rb");
    if (!f) {
        errorId = TiXmlBase::TIXML_ERROR_OPENING_FILE;
        return false;
    }
    bool ok = doc.LoadFile(f, TIXML_DEFAULT_ENCODING);
    std::fclose(f);
    errorId = doc.ErrorId();
    if (!ok || doc.Error()) return false;
    // A document of only a declaration or comments has no root to take.
    if (!TakeFirstElement(doc, root)) {
        errorId = TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        return false;
    }
    return true;
}

bool XMLDocument::LoadFromMemory(const char* data, size_t size) {
    // TinyXML reads a zero-terminated text: copy, normalising line ends the way
    // its file reader does (CR LF and a lone CR become LF).
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '\r') {
            text += '\n';
            if (i + 1 < size && data[i + 1] == '\n') ++i;
        } else {
            text += c;
        }
    }
    TiXmlDocument doc;
    if (text.empty() || text.find('\0') != std::string::npos) {
        errorId = text.empty() ? TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY
                               : TiXmlBase::TIXML_ERROR_EMBEDDED_NULL;
        return false;
    }
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    errorId = doc.ErrorId();
    if (doc.Error()) return false;
    if (!TakeFirstElement(doc, root)) {
        errorId = TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        return false;
    }
    return true;
}

bool XMLDocument::Save(const std::string& path) const {
    // Scripts and data write Windows-style paths: separators become '/'. A
    // path that is not absolute, or that begins with a backslash (the game's
    // folder on Windows), is put after the program's folder.
    std::string p = lux::os::ToForwardSlashes(path);
    if (p.empty()) return false;
    if (path[0] == '\\' || p[0] != '/') {
        size_t start = p.find_first_not_of('/');
        p = ExecutableFolder() + "/" + (start == std::string::npos ? std::string() : p.substr(start));
    }
    return SaveFile(lux::os::ResolvePath(p));
}

namespace {

std::string Reason(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& data) {
    const char* at = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

bool XMLDocument::SaveFile(const std::string& diskPath, std::string* error, bool syncFolder) const {
    // On disk every line feed is a carriage return and line feed pair.
    const std::string text = root->GetString("");
    std::string data;
    data.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') data += '\r';
        data += c;
    }
    return WriteFileAtomically(diskPath, data, error, syncFolder);
}

void XMLDocument::SyncFolder(const std::string& folder) {
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool XMLDocument::WriteFileAtomically(const std::string& diskPath, const std::string& bytes,
                                      std::string* error, bool syncFolder) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (diskPath.empty()) return fail("empty file name");
    std::error_code ec;
    std::filesystem::path target(diskPath);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::filesystem::create_directories(folder, ec);

    const std::string temp = diskPath + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(Reason("cannot create", temp));
    bool ok = WriteAll(fd, bytes);
    std::string why = ok ? std::string() : Reason("cannot write", temp);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = Reason("cannot sync", temp);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = Reason("cannot close", temp);
    }
    if (ok && std::rename(temp.c_str(), diskPath.c_str()) != 0) {
        ok = false;
        why = Reason("cannot rename over", diskPath);
    }
    if (!ok) {
        std::remove(temp.c_str());
        return fail(why);
    }
    // The rename itself reaches the disk only with the folder's entry.
    if (syncFolder) SyncFolder(folder.string());
    return true;
}

}  // namespace Orrery
