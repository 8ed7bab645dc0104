// Small text conversions used across the platform and the scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads every character as a hexadecimal digit and shifts it in from the
// right (modulo 2^32). Letters past 'f' and other characters count as 15, so
// "0x" followed by eight digits yields exactly those eight digits.
uint32_t HexToInt(const std::string& text);
// "0x" followed by exactly eight upper-case hexadecimal digits.
std::string FormatHex32(uint32_t value);
// A colour written as text: "0xAARRGGBB" (read with HexToInt), or any other
// text read as a decimal number (modulo 2^32; no number gives 0).
uint32_t ParseColorString(const std::string& text);
// The folder of the running program, with a trailing '/'.
std::string GetProgramFolder();
// The path made absolute against the program's folder unless it already is
// (a leading '/' or '\', or a drive letter); backslashes become '/'.
std::string MakeAbsolutePath(const std::string& path);
// Text from outside (a token, a file name, a line of a file) made fit for one
// log row: control characters, and bytes that are not part of UTF-8
// characters, are written as "\xNN"; a text longer than maxBytes is cut at a
// character boundary and ends in "...". The result never exceeds maxBytes + 3.
std::string LogSafeText(const std::string& text, size_t maxBytes = 260);
