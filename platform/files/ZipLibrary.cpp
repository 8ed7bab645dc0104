#include "platform/files/ZipLibrary.h"

#include <atomic>

namespace {
std::atomic<const CZipLibrary*> gTestLibrary{nullptr};
}  // namespace

CZipLibrary::CZipLibrary(const std::string& soname) {
  std::string error;
  if (!mLibrary.Open(soname, error)) {
    mError = error;
    return;
  }
  bool all = true;
  all &= mLibrary.Bind(open, "zip_open", error);
  all &= mLibrary.Bind(discard, "zip_discard", error);
  all &= mLibrary.Bind(get_num_entries, "zip_get_num_entries", error);
  all &= mLibrary.Bind(get_name, "zip_get_name", error);
  all &= mLibrary.Bind(stat_init, "zip_stat_init", error);
  all &= mLibrary.Bind(stat_index, "zip_stat_index", error);
  all &= mLibrary.Bind(compression_method_supported, "zip_compression_method_supported", error);
  all &= mLibrary.Bind(encryption_method_supported, "zip_encryption_method_supported", error);
  all &= mLibrary.Bind(fopen_index, "zip_fopen_index", error);
  all &= mLibrary.Bind(fopen_index_encrypted, "zip_fopen_index_encrypted", error);
  all &= mLibrary.Bind(fread, "zip_fread", error);
  all &= mLibrary.Bind(fclose, "zip_fclose", error);
  mReady = all;
  mError = error;
}

const CZipLibrary& ZipLibrary() {
  if (const CZipLibrary* test = gTestLibrary.load()) return *test;
  static const CZipLibrary library("libzip.so.4");
  return library;
}

void SetZipLibraryForTests(const CZipLibrary* library) { gTestLibrary.store(library); }
