#pragma once
// Replacing the end of a file so that a failed write leaves it as it was.
//
// The logs keep a closing text at their end (Log.html's footer) and add a row
// by writing the row and the closing text again over the old closing text. A
// write that stops short (a full disk, the process's file-size limit, an
// input/output error) left the file cut in the middle of the row, with no
// closing text. Here the part of the new text that lies past the file's old
// end is written first: a disk that is full refuses it before a byte of the
// old text was touched, and the file is cut back to its old length. Only then
// is the rest written over the old tail, which takes no new room on the disk;
// should that fail too, the old tail is written back when the caller kept it.
//
// Plain system calls only, no allocation: safe in a signal handler.

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace lux {

// Replaces what the open file `fd` holds from `at` to its end by the pieces
// of `text`, one after the other (`at` past the end counts as the end).
// `oldTail`: the bytes from `at` to the end as they are, written back when
// the write over them fails (empty: not kept). True when the new text is
// whole in the file; false when it could not be written, and then the file
// holds its old bytes again (its old tail too, when kept or untouched).
bool ReplaceFileTail(int fd, off_t at, const std::string_view* text, std::size_t pieces,
                     std::string_view oldTail = std::string_view());

}  // namespace lux
