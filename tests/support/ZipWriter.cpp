/*
 * Builds zip archives in memory for tests, every entry stored uncompressed. MakeZip writes each
 * entry's local header and body into the output while collecting its central directory record in a
 * second buffer, then appends that directory and the end record pointing at it. With a password,
 * each body is encrypted by the traditional zip scheme, Keys seeded from the password encrypting a
 * 12-byte header and then the data. WriteZip saves MakeZip's bytes to a file.
 */
#include "ZipWriter.h"

#include "support/LittleEndian.h"

#include <cstdint>
#include <fstream>

namespace testsupport {
namespace {

// Computes one CRC-32 table entry on demand, shifting out eight bits with the reflected
// polynomial, rather than keeping a 256-entry table.
uint32_t CrcTable(uint32_t i) {
  uint32_t c = i;
  for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  return c;
}

uint32_t CrcByte(uint32_t crc, uint8_t b) { return CrcTable((crc ^ b) & 0xFF) ^ (crc >> 8); }

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) crc = CrcByte(crc, static_cast<uint8_t>(c));
  return crc ^ 0xFFFFFFFFu;
}

struct Keys {
  uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
  void Update(uint8_t p) {
    k0 = CrcByte(k0, p);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = CrcByte(k2, static_cast<uint8_t>(k1 >> 24));
  }
  uint8_t Stream() const {
    const uint32_t t = (k2 | 2) & 0xFFFF;  // unsigned: the product overflows int
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  uint8_t Encrypt(uint8_t p) {
    uint8_t c = p ^ Stream();
    Update(p);
    return c;
  }
};

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries, const std::string& password) {
  std::string out, central;
  const uint16_t flags = password.empty() ? 0 : 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    uint32_t crc = Crc32(e.data);
    std::string body;
    if (!password.empty()) {
      Keys keys;
      for (char c : password) keys.Update(static_cast<uint8_t>(c));
      // A fresh Keys per entry: the 11 filler bytes differ per entry through i, and the 12th is
      // the CRC's top byte, which a reader compares to check the password, so the stored size is
      // the data size plus 12.
      for (int h = 0; h < 11; ++h) body += static_cast<char>(keys.Encrypt(static_cast<uint8_t>(0x5A + h * 7 + i)));
      body += static_cast<char>(keys.Encrypt(static_cast<uint8_t>(crc >> 24)));
      for (char c : e.data) body += static_cast<char>(keys.Encrypt(static_cast<uint8_t>(c)));
    } else {
      body = e.data;
    }
    // Taken before the local header is written, so the central record can point at where this
    // entry starts.
    uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50u);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, 0);     // stored
    Put16(out, 0);     // time
    Put16(out, 0x21);  // date 1980-01-01
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += body;

    Put32(central, 0x02014b50u);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(body.size()));
    Put32(central, static_cast<uint32_t>(e.data.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += e.name;
  }
  // The end record points here, at the central directory, which follows all local entries.
  uint32_t cdOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50u);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, cdOffset);
  Put16(out, 0);
  return out;
}

// False when the file could not be opened or the write failed, since the stream's state covers
// both.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, const std::string& password) {
  std::ofstream f(path, std::ios::binary);
  std::string data = MakeZip(entries, password);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace testsupport
