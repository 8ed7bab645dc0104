#pragma once
// Rules of the players file and the players' state files: the checksum, the
// forms a file is accepted in, number formats that do not depend on the C
// locale, file names, and moving corrupted files aside.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"

namespace Orrery::SaveFiles {

// The checksum of an element: the string hash (seed 0, signed bytes, 32-bit
// arithmetic) of its serialisation at indent zero with single line feeds, in
// the given form of escaping; -1 without an element.
int32_t ComputeElementChecksum(const std::shared_ptr<XMLDocument::XMLElement>& element,
                               XMLDocument::Escaping form = XMLDocument::Escaping::Full);
uint32_t HashBytes(const std::string& bytes);

// True when a document on which Load was called fails its check: it did not
// parse (error id other than 0 and 2), its root has more than one child named
// `elementName` where that must be alone (MustBeAlone), or the last child of
// that name does not match the first "Checksum" child's "Value" (-1 when
// there is none) in any of the given forms. By default the forms this engine
// wrote: escaped, and escaped before control characters were
// (XMLDocument::Escaping::MarkupOnly).
bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName);
bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName,
                         std::initializer_list<XMLDocument::Escaping> forms);

// The attributes of the players and state files, in order: how the plain
// form's values are told apart (XMLDocument::LoadUnescaped).
const XMLDocument::AttributeOrder& SaveFileAttributes();

// A players or state file as read from disk.
enum class EFileState {
  Absent,      // no file at the path
  Unreadable,  // a file that cannot be opened or read (no permission, a loop of links, ...): kept
  Damaged,     // refused, not well-formed, or its checksum does not match
  Valid,
};
struct SCheckedFile {
  EFileState state = EFileState::Absent;
  std::string why;                                // what is wrong, for a row
  std::shared_ptr<XMLDocument::XMLElement> root;  // the tree read (Valid)
  bool plainForm = false;                         // read in the plain form (nothing escaped)
  std::string bytes;                              // the bytes read
  XMLDocument::SFileStamp stamp;                  // the file read
};
// Reads a file and checks its `elementName` against its checksum. A file is
// valid in this engine's escaped form, read as XML, with the checksum of that
// form (or of the form before control characters were escaped); or in the
// plain form, nothing escaped (XMLDocument::LoadUnescaped, the form of the
// game's stored saves), with the checksum of its unescaped serialisation.
// The escaped reading is tried first: a value that itself holds an entity
// (such as "&amp;") written in the plain form reads as escaped.
SCheckedFile ReadCheckedFile(const std::string& diskPath, const std::string& elementName);
// The same for bytes in memory.
SCheckedFile CheckFileBytes(std::string bytes, const std::string& elementName);
// Reads a file without checking it: Valid means read (its bytes and stamp
// there, no tree yet); CheckReadFile then checks it as ReadCheckedFile does.
SCheckedFile ReadFileUnchecked(const std::string& diskPath);
void CheckReadFile(SCheckedFile& file, const std::string& elementName);

// What is wrong with a loaded document that is missing or judged corrupted, for
// a log row ("not well-formed: ...", "a folder, not a file", "its checksum
// does not match", ...).
std::string DamageReason(const XMLDocument& doc);

// A float widened to double with nine significant digits ("%.9g"), always with
// a '.' whatever the locale: 0.3f gives "0.300000012".
std::string FormatFloat(float value);
// Reads a float the way a stream does (leading blanks, optional sign, the
// longest number, '.' as the decimal point in every locale); a text ending in
// its only "d" is degrees and is turned into radians. False when there is no
// number.
bool ParseFloat(const std::string& text, float& value);
// "true", "false", or a number: 1 is true, 0 false. False when it is none of these.
bool ParseFlag(const std::string& text, bool& value);

// The file-name stem of a player's state file ("<stem>_state.xml"): the name
// unchanged, but for what a file name cannot hold. '/', '\' and the zero byte
// become %2F, %5C and %00; a '%' that two hexadecimal digits follow becomes
// %25, so that no two names share a stem; the names "." and ".." become %2E
// and %2E%2E. A stem longer than kMaxPlainStem bytes (the file name would
// pass the file system's limit of 255 bytes) is cut at a character's start
// to at most kLongStemPrefix bytes and ends with '~' and the SHA-256 of the
// whole name in 64 hexadecimal digits: no two names are known that share it,
// and no shorter stem is as long.
constexpr size_t kMaxPlainStem = 200;
constexpr size_t kLongStemPrefix = 160;
std::string PlayerFileStem(const std::string& name);
// The stem earlier versions of the engine gave: letters, digits, blank, '_'
// and '-' kept, every other byte %XX, a stem longer than 80 bytes cut to 64
// with '~' and a 32-bit hash. Their files are still found (and moved to the
// present names by the next save).
std::string EarlierPlayerFileStem(const std::string& name);
// The SHA-256 of the bytes, in 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

// Whether the folder's file system takes names that differ only in the case of
// letters for one file: a probe file (a temporary file of "case-probe", so a
// stale one is cleared at load) is made and looked for in capitals. False
// when no file can be made there.
bool FolderIgnoresCase(const std::string& folder);

// Whether a file name of the data folder is one the saves write: the players
// file, a state file ("..._state.xml") or the case probe.
bool IsSaveFolderFile(const std::string& fileName, const std::string& playersFileName);
// Removes the temporary files of those names that saves which were killed
// left in the data folder; never one a living save (of any running instance
// of the game) holds, nor a file of another name. Returns how many.
int RemoveStaleTemporaryFiles(const std::string& folder, const std::string& playersFileName);

// The stamps of files, each opened without being read (O_PATH: a pipe does
// not block, a file without read permission is no hindrance; a link itself
// where `followLinks` is false) and all held open while they are taken. The
// file system gives a file's number (device and inode) to another file only
// once the first is gone, so equal numbers of files held open together are
// one file, whatever another process renames meanwhile; numbers taken at
// different moments prove nothing. Size -1 for a path that cannot be opened.
struct SPathToLook {
  std::string path;
  bool followLinks = true;
};
std::vector<XMLDocument::SFileStamp> StampsHeldTogether(const std::vector<SPathToLook>& paths);
// Whether the two paths lead to one file now (both held open together).
bool AreOneFile(const SPathToLook& a, const SPathToLook& b);

// Moves the files into a new folder "corrupt-<time>" inside `folder`; returns
// the folder made (empty when nothing was moved). Nothing is deleted.
std::string MoveAside(const std::string& folder, const std::vector<std::string>& files);
// The regular files directly in the folder (not in sub-folders).
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace Orrery::SaveFiles
