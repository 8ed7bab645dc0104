/*
 * Gathers facts about the machine for logs and settings by reading /proc, /sys and /etc files and
 * asking the kernel directly. A few small helpers read a file (whole or up to a limit), trim it
 * and pick KEY=value lines. Display facts come from DRM connector folders: GetDisplays keeps the
 * connected ones in name order and decodes each EDID block with ParseEdid. The monitor readers
 * then use the first of them. A missing file yields an empty string, which the functions treat as
 * an absent value.
 */
#include "platform/os/SystemInfo.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace lux::os {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  // A string of blanks only gives an empty result.
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The file's bytes, at most `limit` of them.
std::string ReadSmallFile(const std::string& path, std::size_t limit = std::string::npos) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  if (limit == std::string::npos)
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The buffer starts at `limit` bytes and is cut to what was read, so a shorter file comes back
  // whole.
  std::string text(limit, '\0');
  in.read(&text[0], static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::string Unquote(std::string v) {
  v = Trim(v);
  // One pair of quotes is stripped only when both ends hold the same quote character.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// KEY=value lines (os-release, /etc/default/locale).
std::string ReadKeyValue(const std::string& path, const std::string& key) {
  std::istringstream in(ReadSmallFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // The key must be followed directly by '=', so the key LANG does not match a LANGUAGE= line;
    // the first matching line wins.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return Unquote(line.substr(key.size() + 1));
  }
  return std::string();
}

}  // namespace

std::string GetComputerName() {
  char name[256] = {};
  // One byte is kept back and the buffer starts zeroed, so the name stays terminated even if it is
  // cut short.
  if (gethostname(name, sizeof(name) - 1) == 0 && name[0] != '\0') return name;
  return Trim(ReadSmallFile("/proc/sys/kernel/hostname"));
}

std::string GetOsName() {
  std::string pretty = ReadKeyValue("/etc/os-release", "PRETTY_NAME");
  if (pretty.empty()) pretty = ReadKeyValue("/usr/lib/os-release", "PRETTY_NAME");
  struct utsname u {};
  std::string kernel;
  // Example result with both parts known: "PRETTY_NAME text (Linux 6.1.0 x86_64)".
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  if (pretty.empty()) return kernel;
  if (kernel.empty()) return pretty;
  return pretty + " (" + kernel + ")";
}

bool GetOsVersion(int& major, int& minor) {
  major = minor = 0;
  struct utsname u {};
  if (uname(&u) != 0) return false;
  // A release such as "6.1.0-13" gives 6 and 1; true only when both numbers were read.
  return std::sscanf(u.release, "%d.%d", &major, &minor) == 2;
}

std::string GetLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // Empty variables are skipped; "C" is the answer when nothing names a language.
    if (v != nullptr && *v != '\0') return v;
  }
  std::string lang = ReadKeyValue("/etc/default/locale", "LANG");
  return lang.empty() ? std::string("C") : lang;
}

std::string GetProcessorDescription() {
  std::istringstream in(ReadSmallFile("/proc/cpuinfo"));
  std::string line, vendor, model, mhz;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      // A line without a colon after a vendor or model was seen ends the first processor's block,
      // so only its values are used.
      if (!vendor.empty() || !model.empty()) break;  // end of the first processor
      continue;
    }
    std::string key = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (key == "vendor_id" && vendor.empty())
      vendor = value;
    else if ((key == "model name" || key == "Processor" || key == "cpu model") && model.empty())
      model = value;
    else if (key == "cpu MHz" && mhz.empty())
      mhz = value;
  }
  // The MHz text is rounded, e.g. "2399.998" gives 2400; no value gives 0.
  long mhzNumber = mhz.empty() ? 0 : std::lround(std::atof(mhz.c_str()));
  return vendor + ", " + model + ", ~" + std::to_string(mhzNumber) + " Mhz";
}

unsigned GetProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n > 0) return static_cast<unsigned>(n);
  unsigned h = std::thread::hardware_concurrency();
  return h > 0 ? h : 1;
}

unsigned GetUsableProcessorCount() {
  cpu_set_t set;
  // The affinity mask can allow fewer processors than are online; when it cannot be read, the
  // online count is used.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return GetProcessorCount();
}

SMemoryStatus GetMemoryStatus() {
  SMemoryStatus s;
  std::istringstream in(ReadSmallFile("/proc/meminfo"));
  std::map<std::string, std::uint64_t> kb;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Values are in kB; strtoull skips the blanks after the colon and stops at " kB".
    kb[line.substr(0, colon)] = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
  }
  // Without MemTotal, the result stays invalid with every field zero.
  if (kb.count("MemTotal") == 0) return s;
  s.physicalTotal = kb["MemTotal"] * 1024;
  s.physicalAvailable = (kb.count("MemAvailable") ? kb["MemAvailable"] : kb["MemFree"]) * 1024;
  // A missing CommitLimit or Committed_AS reads as 0, because operator[] inserts it.
  s.virtualTotal = kb["CommitLimit"] * 1024;
  std::uint64_t committed = kb["Committed_AS"] * 1024;
  // Committed memory can exceed the limit under overcommit; the available part is then 0 rather
  // than wrapping.
  s.virtualAvailable = s.virtualTotal > committed ? s.virtualTotal - committed : 0;
  s.valid = true;
  return s;
}

std::string GetMemoryDescription() {
  SMemoryStatus s = GetMemoryStatus();
  if (!s.valid) return std::string();
  const double mb = 1024.0 * 1024.0;
  char text[200];
  std::snprintf(text, sizeof(text), "physical %.1f mb (available %.1f mb), virtual %.1f mb (available %.1f mb)",
                s.physicalTotal / mb, s.physicalAvailable / mb, s.virtualTotal / mb, s.virtualAvailable / mb);
  return text;
}

bool ParseEdid(const std::vector<std::uint8_t>& e, SDisplayInfo& out) {
  static const std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (e.size() < 128 || e.size() > kMaxEdidBytes) return false;
  for (int i = 0; i < 8; ++i)
    if (e[i] != kHeader[i]) return false;
  std::uint8_t sum = 0;
  // Every byte of the first 128 must sum to 0 modulo 256.
  for (int i = 0; i < 128; ++i) sum = static_cast<std::uint8_t>(sum + e[i]);
  if (sum != 0) return false;
  // Screen size in cm (bytes 21, 22), refined by the first detailed timing.
  out.widthCm = e[21];
  out.heightCm = e[22];
  out.widthMm = e[21] * 10;
  out.heightMm = e[22] * 10;
  for (int d = 0; d < 4; ++d) {
    // Four 18-byte descriptors start at byte 54; the last ends at byte 125, inside the checked
    // block.
    const std::uint8_t* b = &e[54 + d * 18];
    bool timing = b[0] != 0 || b[1] != 0;
    if (timing) {
      if (out.nativeWidth == 0) {
        // Only the first timing descriptor counts. Low byte plus the high nibble shifted up:
        // b[2]=0x80 and b[4]=0x70 give 0x780, i.e. 1920.
        out.nativeWidth = b[2] | ((b[4] & 0xF0) << 4);
        out.nativeHeight = b[5] | ((b[7] & 0xF0) << 4);
        int wmm = b[12] | ((b[14] & 0xF0) << 4);
        int hmm = b[13] | ((b[14] & 0x0F) << 8);
        // A timing with zero size leaves the centimetre-based millimetres in place.
        if (wmm > 0 && hmm > 0) {
          out.widthMm = wmm;
          out.heightMm = hmm;
        }
      }
    } else if (b[3] == 0xFC) {  // monitor name descriptor
      // The name field has 13 bytes; it is cut at the first newline and trimmed.
      std::string name(reinterpret_cast<const char*>(b + 5), 13);
      std::size_t nl = name.find('\n');
      if (nl != std::string::npos) name.resize(nl);
      out.monitorName = Trim(name);
    }
  }
  return true;
}

std::vector<SDisplayInfo> GetDisplays(const std::string& drmFolder) {
  std::vector<SDisplayInfo> displays;
  std::error_code ec;
  fs::directory_iterator it(drmFolder, ec);
  if (ec) return displays;
  std::vector<fs::path> connectors;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    // Connector entries contain a '-', so card folders without one are skipped.
    if (name.find('-') == std::string::npos) continue;  // cards, not connectors
    connectors.push_back(entry.path());
  }
  // Sorting fixes the order, so displays[0] is the same connector on every call.
  std::sort(connectors.begin(), connectors.end());
  for (const fs::path& path : connectors) {
    if (Trim(ReadSmallFile(path.string() + "/status")) != "connected") continue;
    // One byte more than a block may have, so that a larger one is seen and refused.
    std::string raw = ReadSmallFile(path.string() + "/edid", kMaxEdidBytes + 1);
    std::vector<std::uint8_t> edid(raw.begin(), raw.end());
    SDisplayInfo info;
    info.connector = path.filename().string();
    // A connected connector whose EDID is missing or invalid is left out.
    if (ParseEdid(edid, info)) displays.push_back(info);
  }
  return displays;
}

bool ReadMonitorNativeResolution(int& width, int& height, const std::string& drmFolder) {
  std::vector<SDisplayInfo> displays = GetDisplays(drmFolder);
  // False also when the first display's EDID gave no timing size.
  if (displays.empty() || displays[0].nativeWidth <= 0 || displays[0].nativeHeight <= 0) return false;
  width = displays[0].nativeWidth;
  height = displays[0].nativeHeight;
  return true;
}

bool ReadMonitorPhysicalSize(int& width, int& height, const std::string& drmFolder) {
  std::vector<SDisplayInfo> displays = GetDisplays(drmFolder);
  if (displays.empty()) return false;
  // The centimetre bytes can be 0; this still returns true.
  width = displays[0].widthCm;
  height = displays[0].heightCm;
  return true;
}

int ReadPowerStatus(const std::string& powerFolder) {
  std::error_code ec;
  fs::directory_iterator it(powerFolder, ec);
  if (ec) return -2;
  std::vector<fs::path> supplies;
  for (const auto& entry : it) supplies.push_back(entry.path());
  std::sort(supplies.begin(), supplies.end());
  bool mains = false;
  int battery = -1;
  for (const fs::path& p : supplies) {
    const std::string type = Trim(ReadSmallFile(p.string() + "/type"));
    // Any online mains supply makes the result -1, whatever the batteries report.
    if (type == "Mains" && Trim(ReadSmallFile(p.string() + "/online")) == "1") mains = true;
    // The first battery in name order counts; one without a readable "present" file counts as
    // present.
    if (type == "Battery" && battery < 0 && Trim(ReadSmallFile(p.string() + "/present")) != "0") {
      const std::string capacity = Trim(ReadSmallFile(p.string() + "/capacity"));
      char* end = nullptr;
      const long v = std::strtol(capacity.c_str(), &end, 10);
      // The capacity is taken only when the whole text is a number from 0 to 100.
      if (!capacity.empty() && end && *end == '\0' && v >= 0 && v <= 100) battery = static_cast<int>(v);
    }
  }
  if (mains) return -1;
  return battery >= 0 ? battery : -2;
}

std::string GetVideoDescription() {
  std::string text;
  std::error_code ec;
  fs::directory_iterator it("/sys/class/drm", ec);
  if (ec) return text;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, 4, "card") != 0 || name.find('-') != std::string::npos) continue;
    std::string device = entry.path().string() + "/device";
    // The driver's name is the last component of the symlink's target; a failed read leaves it
    // empty.
    std::string driver = fs::read_symlink(device + "/driver", ec).filename().string();
    if (ec) driver.clear();
    std::string vendor = Trim(ReadSmallFile(device + "/vendor"));
    std::string dev = Trim(ReadSmallFile(device + "/device"));
    if (!text.empty()) text += "; ";
    text += name;
    if (!driver.empty()) text += ", driver: " + driver;
    if (!vendor.empty() && !dev.empty()) text += ", PCI id: " + vendor + ":" + dev;
  }
  // Monitors follow the cards in the same text, separated by "; ".
  for (const SDisplayInfo& d : GetDisplays()) {
    if (!text.empty()) text += "; ";
    text += "monitor " + d.connector;
    if (!d.monitorName.empty()) text += " \"" + d.monitorName + "\"";
    if (d.nativeWidth > 0) text += ", " + std::to_string(d.nativeWidth) + "x" + std::to_string(d.nativeHeight);
    if (d.widthMm > 0) text += ", " + std::to_string(d.widthMm) + "x" + std::to_string(d.heightMm) + " mm";
  }
  return text;
}

// The system hands out the lowest free descriptor: the one a probe gets says
// how many below it are taken.
bool FewFileDescriptorsLeft(int reserve) {
  struct rlimit limit {};
  // With no limit, or when the limit cannot be read, there is nothing to run short of.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // EMFILE or ENFILE means no descriptor is left at all; any other failure says nothing about the
  // count.
  if (fd < 0) return errno == EMFILE || errno == ENFILE;
  ::close(fd);
  // Example: limit 1024, probe descriptor 1000 and reserve 32 give 1032 ≥ 1024, so true.
  return static_cast<rlim_t>(fd) + static_cast<rlim_t>(reserve) >= limit.rlim_cur;
}

}  // namespace lux::os
