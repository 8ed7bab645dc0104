/*
 * Opens the shared zip library by its soname and binds each zip_* function that the pack reader
 * calls to a member pointer through Take. ZipLibrary() hands out one process-wide instance, unless
 * a test library is set.
 */
#include "platform/files/ZipLibrary.h"

#include <atomic>

namespace {
std::atomic<const CZipLibrary*> gTestLibrary{nullptr};
}  // namespace

CZipLibrary::CZipLibrary(const std::string& soname) : lux::os::CLibraryFunctions(soname) {
  Take(open, "zip_open");
  Take(discard, "zip_discard");
  Take(get_num_entries, "zip_get_num_entries");
  Take(get_name, "zip_get_name");
  Take(stat_init, "zip_stat_init");
  Take(stat_index, "zip_stat_index");
  Take(compression_method_supported, "zip_compression_method_supported");
  Take(encryption_method_supported, "zip_encryption_method_supported");
  Take(fopen_index, "zip_fopen_index");
  Take(fopen_index_encrypted, "zip_fopen_index_encrypted");
  Take(fread, "zip_fread");
  Take(fclose, "zip_fclose");
}

const CZipLibrary& ZipLibrary() {
  // Checked on every call, so a test library set later takes over at once.
  if (const CZipLibrary* test = gTestLibrary.load()) return *test;
  // A function-local static, built once on the first call that finds no test library.
  static const CZipLibrary library("libzip.so.4");
  return library;
}

void SetZipLibraryForTests(const CZipLibrary* library) { gTestLibrary.store(library); }
