#include "src/Base/Saving/SaveFiles.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Orrery::SaveFiles {

namespace fs = std::filesystem;

uint32_t HashBytes(const std::string& bytes) {
  uint32_t h = 0;
  for (char c : bytes) {
    const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    h ^= b + 0x9E3779B9u + (h << 6) + (h >> 2);
  }
  return h;
}

int32_t ComputeElementChecksum(const std::shared_ptr<XMLDocument::XMLElement>& element) {
  if (!element) return -1;
  return static_cast<int32_t>(HashBytes(element->GetString("")));
}

bool IsChecksumCorrupted(const XMLDocument& doc, const std::string& elementName) {
  const int error = doc.GetErrorId();
  if (error != 0 && error != 2) return true;
  const auto root = doc.GetRootPtr();
  int32_t stored = -1;
  for (const auto& c : root->children) {
    if (c->GetName() == "Checksum" && c->HasAttribute("Value")) {
      stored = c->GetAttributeInt("Value");
      break;
    }
  }
  std::shared_ptr<XMLDocument::XMLElement> tested;
  for (const auto& c : root->children)
    if (c->GetName() == elementName) tested = c;
  if (ComputeElementChecksum(tested) == stored) return false;
  // Files saved before control characters were escaped carry the checksum of
  // that form: they still load.
  return !tested || static_cast<int32_t>(HashBytes(tested->GetString("", XMLDocument::Escaping::MarkupOnly))) != stored;
}

std::string DamageReason(const XMLDocument& doc) {
  return doc.GetErrorId() != 0 && !doc.GetErrorText().empty() ? doc.GetErrorText() : "its checksum does not match";
}

std::string FormatFloat(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

namespace {

// The number at the start of `text` after blanks; false when there is none.
bool ReadNumber(const std::string& text, float& value) {
  size_t i = text.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return false;
  float v = 0.0f;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool ParseFloat(const std::string& text, float& value) {
  const size_t d = text.find('d');
  if (!text.empty() && text.back() == 'd' && d == text.size() - 1) {
    float degrees = 0.0f;
    if (!ReadNumber(text.substr(0, text.size() - 1), degrees)) return false;
    value = degrees * 0.017453292f;
    return true;
  }
  return ReadNumber(text, value);
}

bool ParseFlag(const std::string& text, bool& value) {
  if (text == "true") {
    value = true;
    return true;
  }
  if (text == "false") {
    value = false;
    return true;
  }
  float number = 0.0f;
  if (!ReadNumber(text, number)) return false;
  if (number != 0.0f && number != 1.0f) return false;
  value = number == 1.0f;
  return true;
}

std::string PlayerFileStem(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string stem;
  stem.reserve(name.size());
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool keep =
        (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '_' || u == '-';
    if (keep) {
      stem += c;
    } else {
      stem += '%';
      stem += kHex[u >> 4];
      stem += kHex[u & 15];
    }
  }
  constexpr size_t kMaxStem = 80, kKept = 64;
  if (stem.size() > kMaxStem) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "~%08X", HashBytes(name));
    stem = stem.substr(0, kKept) + hash;
  }
  return stem;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) || it->is_symlink(typeError)) files.push_back(it->path().string());
  }
  return files;
}

std::string MoveAside(const std::string& folder, const std::vector<std::string>& files) {
  if (files.empty()) return std::string();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  // A fresh folder: never mix two events' files, never overwrite anything.
  fs::path aside;
  std::error_code ec;
  for (int n = 1;; ++n) {
    aside = fs::path(folder) / ("corrupt-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : ""));
    if (fs::create_directory(aside, ec)) break;
    if (ec || n > 1000) return std::string();
  }
  bool moved = false;
  for (const auto& f : files) {
    const fs::path from(f);
    // Only files of this folder are moved, never anything elsewhere.
    std::error_code moveError;
    if (!fs::equivalent(from.parent_path(), fs::path(folder), moveError) || moveError) continue;
    fs::rename(from, aside / from.filename(), moveError);
    if (!moveError) moved = true;
  }
  if (!moved) {
    fs::remove(aside, ec);
    return std::string();
  }
  return aside.string();
}

}  // namespace Orrery::SaveFiles
