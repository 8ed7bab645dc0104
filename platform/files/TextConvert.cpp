/*
 * Small text conversions: colour text to 32-bit values, a 32-bit value back to hex text, the
 * running program's folder and paths made absolute against it, and outside text made printable for
 * a log. The functions share no state. ParseColorString passes prefixed text to
 * ParseHexColorString, which reads the digits with HexToInt. LogSafeText relies on Utf8Length to
 * tell whole UTF-8 characters from stray bytes.
 */
#include "platform/files/TextConvert.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

uint32_t HexToInt(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    // Starts at 15, so any character that is not a hex digit counts as F: "1g" gives 0x1F.
    uint32_t digit = 15;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    // Each shift drops whatever lies past eight digits, so "123456789" gives 0x23456789.
    value = (value << 4) | digit;
  }
  return value;
}

std::string FormatHex32(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(value));
  return buf;
}

uint32_t ParseHexColorString(const std::string& text) {
  const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // The prefix itself is no digit: read as digits it would shift the value left
  // by eight bits ('x' counts as 15), which only eight digits after it hide.
  return HexToInt(prefixed ? text.substr(2) : text);
}

uint32_t ParseColorString(const std::string& text) {
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') return ParseHexColorString(text);
  // Decimal text: the leading number, wrapped into 32 bits (so "-1" is white).
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<uint32_t>(static_cast<unsigned long long>(v));
}

std::string GetProgramFolder() {
  char buf[4096];
  // readlink writes no terminating zero and returns the length, so the string is built from n
  // bytes; on a failure the working folder "./" is used.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string MakeAbsolutePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  // A ':' as the second character is taken as a drive letter, as in "C:/x".
  bool absolute = (!out.empty() && out[0] == '/') || (out.size() >= 2 && out[1] == ':');
  if (!absolute) out = GetProgramFolder() + out;
  return out;
}

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  size_t n = 0;
  // Narrowing the second byte after E0, ED, F0 and F4 refuses overlong forms, UTF-16 surrogates
  // and code points above U+10FFFF; C0, C1 and F5..FF start no character.
  unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string LogSafeText(const std::string& text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + 3);
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    size_t used = 1;
    if (c >= 0x20 && c < 0x7F) {
      piece.assign(1, static_cast<char>(c));
    } else if (size_t n = c >= 0x80 ? Utf8Length(text, i) : 0) {
      piece = text.substr(i, n);
      used = n;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      piece = hex;
    }
    // A piece that does not fit whole ends the text, so no character or "\xNN" is split: with
    // maxBytes 5, "abcdefg" gives "abcde...".
    if (out.size() + piece.size() > maxBytes) {
      out += "...";
      return out;
    }
    out += piece;
    i += used;
  }
  return out;
}
