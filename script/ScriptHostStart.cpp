#include "script/ScriptHostStart.h"

#include <utility>

#include "script/ScriptHost.h"

CScriptHostStart::CScriptHostStart(std::function<void()> prepare) {
  mWorker = std::thread([this, prepare = std::move(prepare)] {
    try {
      CScriptHost::Instance().GetState();  // the Lua state and every queued registration
      if (prepare) prepare();
    } catch (...) {
      mFailure = std::current_exception();
    }
  });
}

CScriptHostStart::~CScriptHostStart() {
  if (mWorker.joinable()) mWorker.join();
}

void CScriptHostStart::Wait() {
  if (mWorker.joinable()) mWorker.join();
  if (mFailure) std::rethrow_exception(std::exchange(mFailure, nullptr));
}
