#pragma once
// What the machine is, for the run block of the HTML game log. Every value is
// read from the system (/proc, uname, /sys, /etc/os-release); a value that cannot
// be read is empty (or 0), never made up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lux::os {

// The host name.
std::string GetComputerName();
// PRETTY_NAME of /etc/os-release followed by the kernel in parentheses, e.g.
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)".
std::string GetOsName();
// Major and minor version of the kernel; false (and 0, 0) when unknown.
bool GetOsVersion(int& major, int& minor);
// The system's default locale (LC_ALL, LC_MESSAGES, LANG; else the LANG of
// /etc/default/locale), e.g. "en_US.UTF-8"; "C" when none is set.
std::string GetLanguage();
// "vendor, model name, ~MHz Mhz" from /proc/cpuinfo.
std::string GetProcessorDescription();
// Number of processors online (at least 1).
unsigned GetProcessorCount();
// Number of processors this process may run on (its affinity, which a launcher or
// `taskset` can narrow), at least 1: what the work it spreads over threads has.
unsigned GetUsableProcessorCount();

struct SMemoryStatus {
  std::uint64_t physicalTotal = 0, physicalAvailable = 0;  // bytes
  std::uint64_t virtualTotal = 0, virtualAvailable = 0;    // commit limit and what is left of it
  bool valid = false;
};
SMemoryStatus GetMemoryStatus();
// "physical %.1f mb (available %.1f mb), virtual %.1f mb (available %.1f mb)";
// empty when /proc/meminfo cannot be read.
std::string GetMemoryDescription();

// A display connector seen in /sys/class/drm with its monitor's identification.
struct SDisplayInfo {
  std::string connector;                  // "card0-HDMI-A-1"
  std::string monitorName;                // from the EDID, when it has one
  int widthMm = 0, heightMm = 0;          // physical size from the EDID
  int widthCm = 0, heightCm = 0;          // the EDID's maximum image size (bytes 21, 22)
  int nativeWidth = 0, nativeHeight = 0;  // preferred timing from the EDID
};
// Connected displays with a readable EDID, in connector-name order; empty when
// the system shows none (virtual machines, Xvfb, containers). Tests pass a
// folder laid out like /sys/class/drm.
std::vector<SDisplayInfo> GetDisplays(const std::string& drmFolder = "/sys/class/drm");

// The primary monitor (the first connected one with a valid EDID): its native
// resolution in pixels (the first detailed timing) and its maximum image size
// in centimetres. False when there is no such monitor or the EDID gives no
// size; the outputs are then unchanged.
bool ReadMonitorNativeResolution(int& width, int& height, const std::string& drmFolder = "/sys/class/drm");
bool ReadMonitorPhysicalSize(int& width, int& height, const std::string& drmFolder = "/sys/class/drm");

// The power status: -1 on mains power; the battery charge in percent (0..100)
// while running on battery; -2 when it cannot be read or there is no battery.
// Tests pass a folder laid out like /sys/class/power_supply.
int ReadPowerStatus(const std::string& powerFolder = "/sys/class/power_supply");
// The largest identification block a monitor is read from: the base block and
// up to seven extension blocks. A larger one is refused.
constexpr std::size_t kMaxEdidBytes = 1024;
// Parses an EDID block (128 to kMaxEdidBytes bytes, checked header and
// checksum of the base block); false when it is not one.
bool ParseEdid(const std::vector<std::uint8_t>& edid, SDisplayInfo& out);
// The graphics cards of /sys/class/drm with their driver and PCI id, and the
// connected monitors; empty when none is visible.
std::string GetVideoDescription();

// Whether the process is near its limit of open file descriptors: the next
// descriptor it would get is one of the last `reserve` below its soft limit
// (RLIMIT_NOFILE), or none is left. False without a limit.
bool FewFileDescriptorsLeft(int reserve);

}  // namespace lux::os
