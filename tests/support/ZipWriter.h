// Writes small zip files for tests: stored entries, optionally protected with
// the traditional zip password scheme.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ZipEntry {
  std::string name;
  std::string data;
};

// Returns the whole zip file. An empty password stores the entries unprotected.
std::string MakeZip(const std::vector<ZipEntry>& entries, const std::string& password = "");
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const std::string& password = "");

}  // namespace testsupport
