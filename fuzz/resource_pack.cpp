// Zip resource packs: attaching a pack made of the input, then reading every
// entry with and without a password.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>
#include <zip.h>

#include "platform/files/ResourcePacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/lumaris_fuzz_pack_" + std::to_string(getpid()) + ".zip";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  for (const char* password : {static_cast<const char*>(nullptr), "tide"}) {
    ResourcePackList packs;
    packs.SetBaseFolder("/tmp/lumaris_fuzz_none/");
    if (!packs.Attach(path, password)) continue;
    // The entry names, read the same way the list reads them.
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) continue;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n && i < 64; ++i) {
      const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (!name || !*name || name[0] == '/' || name[0] == '\\') continue;
      size_t got = 0;
      std::string error;
      void* block = packs.Load(name, &got, error);
      if (!block && error.empty()) __builtin_trap();  // a failure always says why
      ResourcePackList::Free(block);
    }
    zip_discard(z);
  }
  // The pack is made again from each input; none is left behind in /tmp.
  std::remove(path.c_str());
  return 0;
}
