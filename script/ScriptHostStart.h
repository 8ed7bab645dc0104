#pragma once
// The script host's start on a worker thread: the Lua state, every queued
// binding registration and what `prepare` runs in it, made while the calling
// thread does something else (the program starts SDL's video meanwhile).
//
//   CScriptHostStart start([] { CScriptHost::Instance().RunFile("a.lua"); });
//   ...                  // the caller enters neither the host nor the registry
//   start.Wait();        // the host is the caller's again
//
// Until Wait returns, the worker owns the host, the binding registry and
// luabind's process-wide class tables: no other thread may enter the host or
// queue a registration. Wait joins the worker (everything it did is seen by the
// caller afterwards) and throws again, on the caller's thread, an exception that
// escaped the worker (a binding registration that failed), as a start on the
// caller's own thread would have thrown it.
//
// Where no thread can be started (no memory for its stack, the process's thread
// limit) the constructor does the worker's work on the calling thread, with a
// Warning row; Wait then only throws again what failed.

#include <exception>
#include <functional>
#include <thread>

class CScriptHostStart {
 public:
  explicit CScriptHostStart(std::function<void()> prepare);
  // Waits for the worker; an exception of the worker is dropped here (call Wait).
  ~CScriptHostStart();
  CScriptHostStart(const CScriptHostStart&) = delete;
  CScriptHostStart& operator=(const CScriptHostStart&) = delete;

  void Wait();

 private:
  std::thread mWorker;
  std::exception_ptr mFailure;
};
