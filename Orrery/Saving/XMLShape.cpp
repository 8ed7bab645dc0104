#include "Orrery/Saving/XMLShape.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

// Each step below reads what the matching TinyXML parse function reads, in the
// same order, so that where TinyXML succeeds both see the same elements open
// and close. Where TinyXML would fail, the walk returns null and ends: TinyXML
// unwinds from there and goes no deeper. Every "null" below is such a place.

namespace Orrery::XMLShape {

namespace {

bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }

// TinyXML takes every byte from 127 up as a letter.
bool IsAlpha(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || std::isalpha(u);
}
bool IsAlphaNum(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || std::isalnum(u);
}

const char* SkipWhite(const char* p) {
  while (*p && IsWhite(*p)) ++p;
  return p;
}

bool StartsWith(const char* p, const char* tag) { return std::strncmp(p, tag, std::strlen(tag)) == 0; }

bool StartsWithNoCase(const char* p, const char* tag) {
  for (; *tag; ++p, ++tag)
    if (!*p || std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*tag)))
      return false;
  return true;
}

// An entity at '&'. A character reference runs to the next ';' anywhere
// further on, and TinyXML checks only the characters after the last 'x' (or
// '#'), so it can step over markup: it is followed exactly.
const char* Entity(const char* p) {
  if (p[1] == '#' && p[2]) {
    const bool hex = p[2] == 'x';
    if (hex && !p[3]) return nullptr;
    const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
    if (!semicolon) return nullptr;
    for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
      const bool digit = (*q >= '0' && *q <= '9') || (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')));
      if (!digit) return nullptr;
    }
    return semicolon + 1;
  }
  // A named entity holds no markup; an unknown '&' is one byte.
  for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (StartsWith(p, named)) return p + std::strlen(named);
  return p + 1;
}

const char* Name(const char* p) {
  if (!(IsAlpha(*p) || *p == '_')) return nullptr;
  while (*p && (IsAlphaNum(*p) || *p == '_' || *p == '-' || *p == '.' || *p == ':')) ++p;
  return p;
}

// name = "value" (or 'value', or an unquoted value).
const char* Attribute(const char* p) {
  p = SkipWhite(p);
  if (!*p || !(p = Name(p)) || !*p) return nullptr;
  p = SkipWhite(p);
  if (*p != '=') return nullptr;
  p = SkipWhite(p + 1);
  if (!*p) return nullptr;
  if (*p == '"' || *p == '\'') {
    const char quote = *p++;
    while (*p && *p != quote) {
      if (*p == '&') {
        if (!(p = Entity(p))) return nullptr;
      } else {
        ++p;
      }
    }
    return *p && p[1] ? p + 1 : nullptr;
  }
  while (*p && !IsWhite(*p) && *p != '/' && *p != '>') {
    if (*p == '"' || *p == '\'') return nullptr;
    ++p;
  }
  return p;
}

// An element's opening tag at '<': the name, the attributes, then "/>" (the
// element ends here) or ">" (its content follows).
const char* Tag(const char* p, bool& closed, size_t& attributes) {
  p = SkipWhite(p + 1);
  if (!(p = Name(p)) || !*p) return nullptr;
  for (;; ++attributes) {
    p = SkipWhite(p);
    if (!*p) return nullptr;
    if (*p == '/') {
      closed = true;
      return p[1] == '>' ? p + 2 : nullptr;
    }
    if (*p == '>') {
      closed = false;
      return p + 1;
    }
    if (!(p = Attribute(p))) return nullptr;
  }
}

// "<?xml ... >": only the version, encoding and standalone values are read as
// attributes (so only their quotes hide a '>'); anything else is stepped over
// up to a blank or the '>'.
const char* Declaration(const char* p) {
  p += 5;
  while (*p) {
    if (*p == '>') return p + 1;
    p = SkipWhite(p);
    if (!*p) return nullptr;
    if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
      if (!(p = Attribute(p))) return nullptr;
    } else {
      while (*p && *p != '>' && !IsWhite(*p)) ++p;
    }
  }
  return nullptr;
}

// Up to and past the end marker; null when it never comes. A loop of our own:
// a checked C library's strstr measures the whole rest of the text on every
// call, which made a file of many comments quadratic under the sanitizers.
const char* PastMarker(const char* p, const char* marker) {
  const size_t length = std::strlen(marker);
  for (; *p; ++p)
    if (*p == marker[0] && std::strncmp(p, marker, length) == 0) return p + length;
  return nullptr;
}

}  // namespace

bool Exceeds(const SShape& shape, const SShape& limits) {
  return shape.depth > limits.depth || shape.nodes > limits.nodes || shape.attributes > limits.attributes ||
         shape.widest > limits.widest;
}

SShape Measure(const char* text, const SShape& limits) {
  SShape shape;
  const char* p = text;
  if (StartsWith(p, "\xEF\xBB\xBF")) p += 3;
  size_t depth = 0;
  while (!Exceeds(shape, limits)) {
    p = SkipWhite(p);
    if (!*p) break;
    if (*p != '<') {
      if (depth == 0) break;  // the document holds nodes only: TinyXML stops here
      // Text runs to the next '<'; references may step over it.
      ++shape.nodes;
      while (*p && *p != '<') {
        if (*p == '&') {
          if (!(p = Entity(p))) return shape;
        } else {
          ++p;
        }
      }
      continue;
    }
    if (depth > 0 && p[1] == '/') {
      // An end tag: its name, blanks and '>'; any other end fails.
      const char* end = std::strchr(p, '>');
      if (!end) break;
      p = end + 1;
      --depth;
      continue;
    }
    ++shape.nodes;
    if (StartsWithNoCase(p, "<?xml")) {
      p = Declaration(p);
    } else if (StartsWith(p, "<!--")) {
      p = PastMarker(p + 4, "-->");
    } else if (StartsWith(p, "<![CDATA[")) {
      p = PastMarker(p + 9, "]]>");
    } else if (p[1] != '!' && (IsAlpha(p[1]) || p[1] == '_')) {
      if (++depth > shape.depth) shape.depth = depth;
      if (shape.depth > limits.depth) break;
      bool closed = false;
      size_t attributes = 0;
      p = Tag(p, closed, attributes);
      shape.attributes += attributes;
      if (attributes > shape.widest) shape.widest = attributes;
      if (p && closed) --depth;
    } else {
      p = PastMarker(p + 1, ">");  // "<!...>" and anything else TinyXML does not know
    }
    if (!p) break;
  }
  return shape;
}

}  // namespace Orrery::XMLShape
