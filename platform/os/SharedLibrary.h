#pragma once
// A shared library opened when it is first needed rather than at the program's
// start: a library that only some runs use (and everything it pulls in) is then
// loaded and relocated only by those runs.

#include <string>

namespace lux::os {

class CSharedLibrary {
 public:
  CSharedLibrary() = default;
  CSharedLibrary(const CSharedLibrary&) = delete;
  CSharedLibrary& operator=(const CSharedLibrary&) = delete;
  // The library stays loaded until the process ends: functions taken from it
  // may be kept anywhere.
  ~CSharedLibrary() = default;

  // Opens `soname` (a name the dynamic loader searches for, such as
  // "libfoo.so.1"); false with the loader's reason in `error`.
  bool Open(const std::string& soname, std::string& error);
  bool IsOpen() const { return mHandle != nullptr; }
  const std::string& Name() const { return mName; }

  // Sets `fn` to the library's function `symbol`; false (and `fn` null) with
  // the reason added to `error` when the library has no such function.
  template <class F>
  bool Bind(F& fn, const char* symbol, std::string& error) {
    fn = reinterpret_cast<F>(Find(symbol, error));
    return fn != nullptr;
  }

 private:
  void* Find(const char* symbol, std::string& error);

  void* mHandle = nullptr;
  std::string mName;
};

// The functions a library is used through, taken when the table is made: a
// derived table opens its library with this constructor and takes each of its
// functions with Take; it is ready when the library and every function were
// found, else Error says what is missing.
class CLibraryFunctions {
 public:
  bool Ready() const { return mReady; }
  const std::string& Error() const { return mError; }

 protected:
  explicit CLibraryFunctions(const std::string& soname) { mReady = mLibrary.Open(soname, mError); }
  template <class F>
  void Take(F& fn, const char* symbol) {
    if (!mLibrary.IsOpen()) return;
    if (!mLibrary.Bind(fn, symbol, mError)) mReady = false;
  }

 private:
  CSharedLibrary mLibrary;
  bool mReady = false;
  std::string mError;
};

}  // namespace lux::os
