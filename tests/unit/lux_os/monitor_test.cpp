// The monitor's identification (EDID under a folder laid out like
// /sys/class/drm) and the power status (a folder like /sys/class/power_supply).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/SystemInfo.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A valid 128-byte EDID block whose first detailed timing is width x height
// and whose maximum image size is cmW x cmH.
std::vector<std::uint8_t> Edid(int width, int height, int cmW, int cmH) {
  // Every byte not set below stays zero.
  std::vector<std::uint8_t> e(128, 0);
  const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(header, header + 8, e.begin());
  // Bytes 21 and 22 hold the image size in centimetres, which ReadMonitorPhysicalSize reports
  // back: 53 x 30 in the first test.
  e[21] = static_cast<std::uint8_t>(cmW);
  e[22] = static_cast<std::uint8_t>(cmH);
  // Offset 54 is where the first detailed timing descriptor starts.
  std::uint8_t* d = &e[54];
  d[0] = 0x01;  // a pixel clock: a timing, not a text descriptor
  // The width's low 8 bits go to byte 2 and bits 8 to 11 to the high nibble of byte 4: 1920 =
  // 0x780 gives 0x80 and 0x70.
  d[2] = width & 0xFF;
  d[4] = static_cast<std::uint8_t>((width >> 8) << 4);
  // The height is split the same way over bytes 5 and 7: 1080 = 0x438 gives 0x38 and 0x40.
  d[5] = height & 0xFF;
  d[7] = static_cast<std::uint8_t>((height >> 8) << 4);
  // The last byte makes all 128 bytes sum to zero modulo 256. A sum of 0x3C over the first 127
  // gives 0xC4, and a sum of 0 gives 0x100, which truncates to 0.
  std::uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = static_cast<std::uint8_t>(sum + e[i]);
  e[127] = static_cast<std::uint8_t>(0x100 - sum);
  return e;
}

// Missing parent folders are created, so a single call lays out a whole entry.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A connector is a folder holding a status file and an edid file, the status ending in a newline.
void Connector(const fs::path& drm, const std::string& name, const std::string& status,
               const std::vector<std::uint8_t>& edid) {
  Write(drm / name / "status", status + "\n");
  Write(drm / name / "edid", std::string(edid.begin(), edid.end()));
}

}  // namespace

// The disconnected DP-1 is passed over, and of the two connected connectors HDMI-A-1's block is
// the one read. So neither 2560 nor 1280 may come back.
TEST(Monitor, NativeResolutionAndSizeFromThePrimaryMonitorsEdid) {
  testsupport::TempDir drm("drm");
  Write(drm / "card0" / "dev", "226:0\n");  // a card, not a connector
  Connector(drm.path(), "card0-DP-1", "disconnected", Edid(2560, 1440, 60, 34));
  Connector(drm.path(), "card0-HDMI-A-1", "connected", Edid(1920, 1080, 53, 30));
  Connector(drm.path(), "card0-HDMI-A-2", "connected", Edid(1280, 1024, 38, 30));
  int w = 0, h = 0;
  ASSERT_TRUE(lux::os::ReadMonitorNativeResolution(w, h, drm.path().string()));
  EXPECT_EQ(1920, w);
  EXPECT_EQ(1080, h);
  ASSERT_TRUE(lux::os::ReadMonitorPhysicalSize(w, h, drm.path().string()));
  EXPECT_EQ(53, w);
  EXPECT_EQ(30, h);
}

TEST(Monitor, BrokenEdidBlocksAreRefused) {
  std::vector<std::uint8_t> shortBlock = Edid(1920, 1080, 53, 30);
  shortBlock.resize(100);
  std::vector<std::uint8_t> badHeader = Edid(1920, 1080, 53, 30);
  badHeader[1] = 0x00;
  std::vector<std::uint8_t> badSum = Edid(1920, 1080, 53, 30);
  badSum[127] ^= 1;
  // More than a base block and seven extensions.
  std::vector<std::uint8_t> tooLong = Edid(1920, 1080, 53, 30);
  tooLong.resize(1025);
  // Each of these must be refused: 100 bytes, a header with one byte changed, a checksum one bit
  // off, 1025 bytes, and an empty file.
  const std::vector<std::uint8_t> cases[] = {shortBlock, badHeader, badSum, tooLong, {}};
  for (const auto& edid : cases) {
    testsupport::TempDir drm("drm");
    Connector(drm.path(), "card0-HDMI-A-1", "connected", edid);
    // Seeded with 7, so a failed read that still wrote to the outputs would show.
    int w = 7, h = 7;
    EXPECT_FALSE(lux::os::ReadMonitorNativeResolution(w, h, drm.path().string())) << edid.size();
    EXPECT_FALSE(lux::os::ReadMonitorPhysicalSize(w, h, drm.path().string()));
    EXPECT_EQ(7, w);  // outputs unchanged
    EXPECT_EQ(7, h);
  }
  int w = 0, h = 0;
  // A folder that doesn't exist gives a false result, not an exception.
  EXPECT_FALSE(lux::os::ReadMonitorNativeResolution(w, h, "/no/such/folder"));
  // A base block with seven extension blocks is read.
  std::vector<std::uint8_t> withExtensions = Edid(1920, 1080, 53, 30);
  // 1024 bytes, eight 128-byte blocks, is still read; tooLong's 1025 is one byte past that.
  withExtensions.resize(1024);
  testsupport::TempDir drm("drm");
  Connector(drm.path(), "card0-HDMI-A-1", "connected", withExtensions);
  EXPECT_TRUE(lux::os::ReadMonitorNativeResolution(w, h, drm.path().string()));
  EXPECT_EQ(1920, w);
}

TEST(Power, MainsBatteryOrUnknown) {
  struct Supply {
    const char* name;
    const char* type;
    const char* online;
    const char* capacity;
  };
  // want is -1 on mains, the battery's capacity on battery, and -2 when the state can't be told.
  struct Case {
    const char* what;
    std::vector<Supply> supplies;
    int want;
  } cases[] = {
      {"on mains with a battery", {{"AC", "Mains", "1", ""}, {"BAT0", "Battery", "", "57"}}, -1},
      {"on battery", {{"AC", "Mains", "0", ""}, {"BAT0", "Battery", "", "57"}}, 57},
      {"a desktop machine", {{"AC", "Mains", "1", ""}}, -1},
      {"no supplies at all", {}, -2},
      {"unreadable charge", {{"BAT0", "Battery", "", "lots"}}, -2},
  };
  for (const Case& c : cases) {
    testsupport::TempDir power("power");
    for (const Supply& s : c.supplies) {
      Write(power / s.name / "type", std::string(s.type) + "\n");
      // An empty string leaves the file out, so the battery has no online file and the mains
      // supply no capacity file.
      if (*s.online) Write(power / s.name / "online", std::string(s.online) + "\n");
      if (*s.capacity) Write(power / s.name / "capacity", std::string(s.capacity) + "\n");
    }
    // Mains that is online gives -1 even with a battery present; a capacity that isn't a number
    // gives -2.
    EXPECT_EQ(c.want, lux::os::ReadPowerStatus(power.path().string())) << c.what;
  }
  EXPECT_EQ(-2, lux::os::ReadPowerStatus("/no/such/folder"));
}
