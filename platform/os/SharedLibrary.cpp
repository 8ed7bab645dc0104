#include "platform/os/SharedLibrary.h"

#include <dlfcn.h>

namespace lux::os {

bool CSharedLibrary::Open(const std::string& soname, std::string& error) {
  mName = soname;
  // Bound lazily, as a library linked to the program is; its own symbols stay
  // its own (no other library binds to them by accident).
  mHandle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (mHandle == nullptr) {
    const char* why = dlerror();
    error = why ? why : soname + ": cannot be loaded";
    return false;
  }
  return true;
}

void* CSharedLibrary::Find(const char* symbol, std::string& error) {
  if (mHandle == nullptr) return nullptr;
  dlerror();
  void* p = dlsym(mHandle, symbol);
  if (p == nullptr) {
    if (!error.empty()) error += "; ";
    error += mName + " has no function " + symbol;
  }
  return p;
}

}  // namespace lux::os
