#pragma once
// Rules of the players file and the players' state files: the checksum, number
// formats that do not depend on the C locale, safe file names, and moving
// corrupted files aside.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Saving/XMLDocument.h"

namespace Orrery::SaveFiles {

// The checksum of an element: the string hash (seed 0, signed bytes, 32-bit
// arithmetic) of its serialisation at indent zero with single line feeds; -1
// without an element.
int32_t ComputeElementChecksum(const std::shared_ptr<XMLDocument::XMLElement>& element);
uint32_t HashBytes(const std::string& bytes);

// True when a document on which Load was called fails its check: it did not
// parse (error id other than 0 and 2), or the last root child named
// `elementName` does not match the first "Checksum" child's "Value" (-1 when
// there is none). The checksum of the element's form in files saved before
// control characters were escaped (XMLDocument::Escaping::MarkupOnly) matches
// too.
bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName);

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

// The file-name stem for a player's name: letters, digits, blank, '_' and '-'
// are kept, every other byte becomes %XX; a stem longer than 80 bytes is cut and
// ends with '~' and a hash of the whole name. Plain names stay unchanged.
std::string PlayerFileStem(const std::string& name);

// Moves the files into a new folder "corrupt-<time>" inside `folder`; returns
// the folder made (empty when nothing was moved). Nothing is deleted.
std::string MoveAside(const std::string& folder, const std::vector<std::string>& files);
// The regular files directly in the folder (not in sub-folders).
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace Orrery::SaveFiles
