#include "platform/files/TextConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

uint32_t HexToInt(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit = 15;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    value = (value << 4) | digit;
  }
  return value;
}

std::string FormatHex32(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(value));
  return buf;
}

uint32_t ParseColorString(const std::string& text) {
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') return HexToInt(text);
  // Decimal text: the leading number, wrapped into 32 bits (so "-1" is white).
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<uint32_t>(static_cast<unsigned long long>(v));
}

std::string GetProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string MakeAbsolutePath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  bool absolute = (!out.empty() && out[0] == '/') || (out.size() >= 2 && out[1] == ':');
  if (!absolute) out = GetProgramFolder() + out;
  return out;
}
