// The shape of a document (nesting depth, nodes, attributes), learnt before
// TinyXML parses it: TinyXML's parser recurses once per level, so a hostile
// file of a few hundred thousand nested elements would overflow the stack, and
// every node and attribute it makes costs a few hundred bytes, far more than
// the bytes that made it. The walk follows TinyXML's own reading of the bytes
// (tags, quoted values, entities, comments, CDATA, declarations and unknown
// "<...>" parts) without recursion, and stops where TinyXML would stop with an
// error.
#pragma once

#include <cstddef>

namespace Orrery::XMLShape {

struct SShape {
  size_t depth = 0;       // the deepest element nesting (a leaf inside n open elements: n + 1)
  size_t nodes = 0;       // elements, texts, comments, CDATA, declarations, unknown "<...>" parts
  size_t attributes = 0;  // attributes of all elements
  size_t widest = 0;      // the most attributes on one element
};

// The shape TinyXML would give `text` (zero-terminated, line ends already
// normalised, read byte by byte as TinyXML reads a document without a
// declaration; a leading UTF-8 byte-order mark is skipped). The walk ends as
// soon as any field passes the one in `limits`, so a result within the limits
// in every field is the whole document's.
SShape Measure(const char* text, const SShape& limits);

// True when any field of `shape` passes the one in `limits`.
bool Exceeds(const SShape& shape, const SShape& limits);

}  // namespace Orrery::XMLShape
