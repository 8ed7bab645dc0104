// Appends little-endian integers to a byte string, as the file formats the
// test writers produce (zip, bmp) store them.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace testsupport
