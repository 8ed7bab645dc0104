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
// A colour written as text: "0x" followed by hexadecimal digits (the digits
// after the prefix read with HexToInt, so "0xFF" is 0x000000FF and "0xAARRGGBB"
// those eight digits), or any other text read as a decimal number (modulo 2^32;
// no number gives 0; "0X..." is such a text and reads as 0).
uint32_t ParseColorString(const std::string& text);
// A colour written as hexadecimal digits (the colours of texts and list
// boxes), with or without a "0x" or "0X" prefix: the digits after the prefix
// read with HexToInt ("FF", "0xFF" and "0x000000FF" are all 0x000000FF).
uint32_t ParseHexColorString(const std::string& text);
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
