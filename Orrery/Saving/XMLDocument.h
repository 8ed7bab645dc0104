// The engine's XML document: a tree of elements (name, optional text, ordered
// attributes, ordered children). Files are read with TinyXML and converted into
// this tree; files are written by our own serialiser, whose output is exact to
// the byte because the players' state checksums are computed over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Orrery {

class XMLDocument {
public:
    class XMLAttribute {
    public:
        XMLAttribute(std::string attrName, std::string attrValue)
            : name(std::move(attrName)), value(std::move(attrValue)) {}
        // name="value", the value escaped so that the file reads back.
        std::string GetString() const;

        std::string name;
        std::string value;
    };

    class XMLElement {
    public:
        explicit XMLElement(std::string elementName) : name(std::move(elementName)) {}

        const std::string& GetName() const { return name; }
        void SetName(const std::string& n) { name = n; }
        const std::string& GetText() const { return text; }
        void SetText(const std::string& t) { text = t; }

        // Appends a child; the parent shares its ownership.
        void AddElement(const std::shared_ptr<XMLElement>& child);
        // Appends an attribute, even when one of that name exists.
        void AddAttribute(const std::string& attrName, const std::string& attrValue);
        void AddAttribute(const std::string& attrName, const char* attrValue);
        void AddAttribute(const std::string& attrName, int attrValue);

        // The first attribute of that name (exact, byte for byte), or empty.
        std::shared_ptr<XMLAttribute> FindAttribute(const std::string& attrName) const;
        bool HasAttribute(const std::string& attrName) const;
        // The first matching attribute's value; "" when there is none.
        std::string GetAttributeString(const std::string& attrName) const;
        // The first matching attribute's value read as a stream reads an int
        // (leading blanks skipped, stops at the first non-digit); 0 when missing
        // or not a number.
        int GetAttributeInt(const std::string& attrName) const;

        // The serialisation of this element and its subtree; children are
        // indented by four more blanks than their parent.
        std::string GetString(const std::string& indent) const;

        std::string name;
        std::string text;
        std::vector<std::shared_ptr<XMLAttribute>> attributes;
        std::vector<std::shared_ptr<XMLElement>> children;

    private:
        void AppendTo(std::string& out, const std::string& indent) const;
    };

    explicit XMLDocument(const std::string& rootName);
    virtual ~XMLDocument();

    // Parses the file; on success the root is replaced by the document's first
    // element. On failure the root is left as it was and false is returned;
    // GetErrorId() gives TinyXML's error id (2: the file could not be opened).
    bool Load(const std::string& path);
    // The same for a path that names the file exactly as it is on disk (no
    // separator change, no letter-case matching): the save folder's own files.
    bool LoadFile(const std::string& diskPath);
    // Parses a document held in memory, with the same rules as Load.
    bool LoadFromMemory(const char* data, size_t size);

    // Writes the root's serialisation with CR LF line ends (loading accepts both
    // forms). The file is written under a temporary name, synced and renamed
    // over the old one, and the folder is synced, so a failed or interrupted
    // save never destroys the previous file. Missing folders are created. A
    // relative path, and one that begins with a backslash, is taken against
    // the program's folder. Returns false when it failed.
    bool Save(const std::string& path) const;
    // The same for a path exactly as it is on disk; on failure `error` (when
    // given) receives the reason. With syncFolder false the caller syncs the
    // folder itself (SyncFolder), once for several files.
    bool SaveFile(const std::string& diskPath, std::string* error = nullptr, bool syncFolder = true) const;

    // Writes bytes to a file the way Save does: temporary file, sync, rename,
    // sync of the folder (unless syncFolder is false); missing folders are created.
    static bool WriteFileAtomically(const std::string& diskPath, const std::string& bytes,
                                    std::string* error = nullptr, bool syncFolder = true);
    // Makes the renames in a folder durable.
    static void SyncFolder(const std::string& folder);

    std::shared_ptr<XMLElement> GetRootPtr() const { return root; }
    int GetErrorId() const { return errorId; }

    // Escaping used by the serialiser (exposed for tests and other writers).
    static std::string EscapeAttribute(const std::string& value);
    static std::string EscapeText(const std::string& value);

private:
    std::shared_ptr<XMLElement> root;
    int errorId = 0;
};

}  // namespace Orrery
