// The engine's XML document: a tree of elements (name, optional text, ordered
// attributes, ordered children). Files are read with TinyXML and converted into
// this tree; files are written by our own serialiser, whose output is exact to
// the byte because the players' state checksums are computed over it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace Orrery {

class XMLDocument {
 public:
  // How the serialiser escapes values and texts.
  // - Full (what is written): in attributes & < > " as entities; in texts
  //   & < >; in both every control character (bytes 0-31 and 127) as a
  //   numeric character reference, since the reader turns a carriage return
  //   into a line feed and XML readers normalise tabs and line feeds; in texts
  //   also the blanks the reader would drop or merge (leading, trailing, all
  //   but the first of a run) as &#32;, and a text made of blank characters
  //   only (which the reader drops) as CDATA. Bytes from 128 up are written
  //   as they are. Every value and text reads back as it was, but for a
  //   blank-only text holding a carriage return (it comes back with a line
  //   feed).
  // - MarkupOnly: only & < > (and " in attributes), the form of files saved
  //   before control characters were escaped; their checksums were computed
  //   over it.
  // - None: nothing escaped, every byte written as it is: the plain form that
  //   the game's stored saves hold (see LoadUnescaped), whose checksums are
  //   computed over it. Not well-formed XML when a value holds & < or ".
  enum class Escaping { Full, MarkupOnly, None };

  class XMLAttribute {
   public:
    XMLAttribute(std::string attrName, std::string attrValue)
        : name(std::move(attrName)), value(std::move(attrValue)) {}
    // name="value", the value escaped so that the file reads back.
    std::string GetString(Escaping escaping = Escaping::Full) const;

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
    std::string GetString(const std::string& indent, Escaping escaping = Escaping::Full) const;

    std::string name;
    std::string text;
    std::vector<std::shared_ptr<XMLAttribute>> attributes;
    std::vector<std::shared_ptr<XMLElement>> children;

   private:
    void AppendTo(std::string& out, const std::string& indent, Escaping escaping) const;
  };

  // What a file read from outside may hold: files are hostile until read,
  // each node TinyXML builds costs a few hundred bytes, and the depth also
  // bounds the indentation of a serialisation (a checksum serialises its
  // element). The game's own files are far within (a state file is five
  // levels deep, a font three; a state file of 100,000 states fits), so a
  // file beyond these bounds is damaged or hostile. Within them a load's peak
  // memory stays near 200 MB and its time within a few seconds.
  static constexpr size_t kMaxFileBytes = 8u << 20;
  static constexpr size_t kMaxDepth = 32;
  static constexpr size_t kMaxNodes = 250000;              // elements, texts, comments, ...
  static constexpr size_t kMaxAttributes = 500000;         // in the whole file
  static constexpr size_t kMaxAttributesPerElement = 256;  // TinyXML checks each against the others
  // Error ids of the reader's own refusals (TinyXML's ids stay below 20).
  static constexpr int kErrorNotAFile = 100;  // a folder, a device, a pipe
  static constexpr int kErrorTooLarge = 101;  // beyond the byte, node or attribute bounds
  static constexpr int kErrorTooDeep = 102;   // elements nested deeper than kMaxDepth
  // The file exists (or may) but cannot be opened, examined or read: no
  // permission, a loop of links, an input/output error. Not the same as a
  // missing file (TinyXML's id 2), which only a file that does not exist gives.
  static constexpr int kErrorUnreadable = 103;
  // Bytes that are not in the plain (unescaped) form LoadUnescaped reads.
  static constexpr int kErrorNotPlainForm = 104;

  // What identifies a file's content on disk for a later look: the file and
  // its size and modification time. Equal stamps: nobody wrote the file since.
  struct SFileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const SFileStamp& o) const {
      return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
             modifiedNanoseconds == o.modifiedNanoseconds;
    }
    bool operator!=(const SFileStamp& o) const { return !(*this == o); }
  };
  // The stamp of the file at the path (of a link itself when followLinks is
  // false); size -1 when there is none.
  static SFileStamp StampOf(const std::string& diskPath, bool followLinks = true);
  // The stamp of what a stat call found.
  static SFileStamp StampOf(const struct stat& info);

  // For the plain-form reader: the attributes an element of a given name
  // carries, in order. A value of such an element ends only where the next of
  // these attributes, or the tag's end, follows its closing quote, so a
  // quote inside a value does not end it.
  using AttributeOrder = std::map<std::string, std::vector<std::string>>;

  explicit XMLDocument(const std::string& rootName);
  virtual ~XMLDocument();

  // The file a script's path names: separators become '/', a path that
  // begins with a backslash is taken from the game's folder (the working
  // folder), as is every relative path; letter case is matched. Load and Save
  // both use it, so what one saves the other finds.
  static std::string ResolvePath(const std::string& path);

  // Parses the file; on success the root is replaced by the document's first
  // element. On failure the root is left as it was and false is returned;
  // GetErrorId() gives TinyXML's error id (2: the file could not be opened)
  // or one of the refusals above, GetErrorText() says what went wrong.
  bool Load(const std::string& path);
  // The same for a path that names the file exactly as it is on disk (no
  // separator change, no letter-case matching): the save folder's own files.
  // Only a regular file within the bounds above is read.
  bool LoadFile(const std::string& diskPath);
  // Parses a document held in memory, with the same rules as LoadFile: line
  // ends normalised, the text ends at a zero byte, the same bounds.
  bool LoadFromMemory(const char* data, size_t size);
  // Reads a file's bytes as LoadFile does (only a regular file within the size
  // bound). Returns 0, 2 when the file does not exist, kErrorUnreadable when it
  // cannot be opened or read, kErrorNotAFile or kErrorTooLarge; `why` says
  // what went wrong and `stamp` (when given) receives the file's stamp.
  static int ReadFileBytes(const std::string& diskPath, std::string& bytes, std::string& why,
                           SFileStamp* stamp = nullptr);
  // Reads a document written with nothing escaped (Escaping::None): every
  // element on its own line, four blanks per level, CR LF or LF line ends,
  // values and texts taken byte for byte (a lone carriage return stays one).
  // Such a file is not well-formed XML when a value holds & < or ", so it is
  // read by the writer's own layout: a value ends at the first quote that is
  // followed by the next attribute (` name="`, from `order` where it names the
  // element), by "/>" or ">" at the end of a line (a line feed, blanks and a
  // tag follow), or by "/>" at the end of the file. Succeeds only when the
  // tree built serialises (Escaping::None) back to exactly these bytes; the
  // same bounds as for XML apply, and the time is linear in the size.
  bool LoadUnescaped(const char* data, size_t size, const AttributeOrder* order = nullptr);
  // The element nesting depth LoadFromMemory finds in these bytes, learnt
  // before parsing (up to kMaxDepth + 1; for tests).
  static size_t MeasureNesting(const char* data, size_t size);

  // Writes the root's serialisation with CR LF line ends (loading accepts both
  // forms). The file is written under a temporary name, synced and renamed
  // over the old one, and the folder is synced, so a failed or interrupted
  // save never destroys the previous file. Missing folders are created. The
  // path is resolved as ResolvePath says. Returns false when it failed.
  bool Save(const std::string& path) const;
  // The same for a path exactly as it is on disk; on failure `error` (when
  // given) receives the reason. With syncFolder false the caller syncs the
  // folder itself (SyncFolder), once for several files. A document beyond the
  // bounds the reader accepts is not written (it could not be read back): the
  // old file stays.
  bool SaveFile(const std::string& diskPath, std::string* error = nullptr, bool syncFolder = true) const;
  // The bytes SaveFile writes: the root's serialisation, CR LF line ends.
  std::string GetFileBytes() const;

  // Whether the reader would take a document's bytes (GetFileBytes): within
  // its size, depth, node and attribute bounds. When not, `error` says why.
  static bool FitsTheReader(const std::string& bytes, const std::string& diskPath, std::string* error = nullptr);
  // Writes a document's bytes (GetFileBytes) the way SaveFile does: refused
  // when the reader would refuse them, else written atomically.
  static bool WriteDocumentBytes(const std::string& diskPath, const std::string& bytes, std::string* error = nullptr,
                                 bool syncFolder = true);
  // Writes bytes to a file the way Save does: a temporary file of a fresh
  // name in the same folder (CreateTemporaryFile), written, synced, renamed
  // over the file while still locked, and the folder synced (unless
  // syncFolder is false). Missing folders are created. On failure the
  // temporary file is removed.
  static bool WriteFileAtomically(const std::string& diskPath, const std::string& bytes, std::string* error = nullptr,
                                  bool syncFolder = true);
  // Several files written as WriteFileAtomically does, the folders synced once
  // at the end. From a few files of one folder on, the temporary files are
  // all written first and the file system is synced once for all of them
  // before any is renamed (one sync instead of one per file; one per batch
  // of files kept open when there are more than a part of the process's
  // limit of open files). Each file's result and reason are set.
  struct SFileToWrite {
    std::string path;
    std::string bytes;
    bool written = false;
    std::string error;
  };
  static void WriteFilesAtomically(std::vector<SFileToWrite>& files);
  // Makes the temporary file of `diskPath`: "<file>.tmp-" and six letters or
  // digits, created exclusively so that nothing already there (a link, a
  // folder, a stale file) is followed, reused or overwritten, and locked
  // (flock) for as long as it is open, so that RemoveStaleTemporaryFiles in
  // any process leaves it alone. Returns the open file, or -1 with `why`.
  static int CreateTemporaryFile(const std::string& diskPath, std::string& temp, std::string* why = nullptr);
  // True for a name WriteFileAtomically gives its temporary files (and the
  // "<file>.xml.tmp" of earlier versions).
  static bool IsTemporaryFileName(const std::string& fileName);
  // The name of the file a temporary file's name stands for ("users.xml" for
  // "users.xml.tmp-a1B2c3").
  static std::string TemporaryFileTarget(const std::string& fileName);
  // Removes what saves that were killed left in the folder: its regular files
  // (not links, not folders, nothing in sub-folders) whose names are
  // temporary file names of a file `ours` accepts (given the target's name),
  // unless a living save holds them locked. Returns how many were removed.
  static int RemoveStaleTemporaryFiles(const std::string& folder,
                                       const std::function<bool(const std::string& target)>& ours);
  // Removes what saves of the one file `diskPath` that were killed left beside
  // it: regular files named "<file>.tmp-" and six letters or digits, as
  // RemoveStaleTemporaryFiles does (never one a living save holds locked). The
  // folder is listed only when it may have changed since the last look for
  // that file left nothing behind (its stamp differs, or it changed within the
  // last seconds, which a file system's coarse clock may not tell apart), so a
  // file read again and again costs one look at its folder. Returns how many
  // were removed.
  static int RemoveStaleTemporaryFilesOf(const std::string& diskPath);
  // Makes the renames in a folder durable.
  static void SyncFolder(const std::string& folder);

  std::shared_ptr<XMLElement> GetRootPtr() const { return root; }
  int GetErrorId() const { return errorId; }
  // What went wrong in the last Load (empty after a successful one).
  const std::string& GetErrorText() const { return errorText; }

  // Escaping used by the serialiser (exposed for tests and other writers).
  static std::string EscapeAttribute(const std::string& value, Escaping escaping = Escaping::Full);
  static std::string EscapeText(const std::string& value, Escaping escaping = Escaping::Full);

 private:
  bool Parse(std::string& text);
  bool Fail(int id, std::string why);

  std::shared_ptr<XMLElement> root;
  int errorId = 0;
  std::string errorText;
};

}  // namespace Orrery
