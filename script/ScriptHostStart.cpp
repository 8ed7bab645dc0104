#include "script/ScriptHostStart.h"

#include <utility>

#include "platform/os/Threads.h"
#include "script/ScriptHost.h"

CScriptHostStart::CScriptHostStart(std::function<void()> prepare) {
  auto start = [this, prepare = std::move(prepare)] {
    try {
      CScriptHost::Instance().GetState();  // the Lua state and every queued registration
      if (prepare) prepare();
    } catch (...) {
      mFailure = std::current_exception();
    }
  };
  // The thread gets its own copy of `start`. Without a thread (none to be had)
  // the caller starts the host itself, now: the start takes longer, and Wait
  // has nothing to wait for.
  if (!lux::os::StartThread("Script host", "it starts on the main thread", mWorker, start)) start();
}

CScriptHostStart::~CScriptHostStart() {
  if (mWorker.joinable()) mWorker.join();
}

void CScriptHostStart::Wait() {
  if (mWorker.joinable()) mWorker.join();
  if (mFailure) std::rethrow_exception(std::exchange(mFailure, nullptr));
}
