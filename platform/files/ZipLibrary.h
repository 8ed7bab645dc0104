#pragma once
// The zip library, opened when the first resource pack is attached: a game
// that ships its data as plain files neither loads it nor the compression and
// cryptography libraries it pulls in.

#include <zip.h>

#include <string>

#include "platform/os/SharedLibrary.h"

class CZipLibrary : public lux::os::CLibraryFunctions {
 public:
  // Opens `soname` and takes every function the pack reader uses.
  explicit CZipLibrary(const std::string& soname);
  // Ready() and Error() (CLibraryFunctions) tell whether it was found whole.

  decltype(&zip_open) open = nullptr;
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_get_num_entries) get_num_entries = nullptr;
  decltype(&zip_get_name) get_name = nullptr;
  decltype(&zip_stat_init) stat_init = nullptr;
  decltype(&zip_stat_index) stat_index = nullptr;
  decltype(&zip_compression_method_supported) compression_method_supported = nullptr;
  decltype(&zip_encryption_method_supported) encryption_method_supported = nullptr;
  decltype(&zip_fopen_index) fopen_index = nullptr;
  decltype(&zip_fopen_index_encrypted) fopen_index_encrypted = nullptr;
  decltype(&zip_fread) fread = nullptr;
  decltype(&zip_fclose) fclose = nullptr;
};

// The process's zip library, opened on the first call (from any thread).
const CZipLibrary& ZipLibrary();

// Tests: packs attached while `library` is set use it instead (null: the
// process's own again).
void SetZipLibraryForTests(const CZipLibrary* library);
