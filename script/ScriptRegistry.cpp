#include "script/ScriptRegistry.h"

#include <algorithm>

CScriptRegistry& CScriptRegistry::Instance() {
  // Created by the first queued registration during static initialisation; a
  // function-local static is safe from the static initialisation order problem.
  static CScriptRegistry sRegistry;
  return sRegistry;
}

void CScriptRegistry::Add(ScriptRegistration fn, int row) {
  if (fn != nullptr) mQueue.push_back(SEntry{fn, row});
}

void CScriptRegistry::RunPending() {
  if (mQueue.empty()) return;
  std::vector<SEntry> batch;
  batch.swap(mQueue);
  std::stable_sort(batch.begin(), batch.end(),
                   [](const SEntry& a, const SEntry& b) { return a.row < b.row; });
  for (const SEntry& e : batch) e.fn();
}

bool QueueFileRegistration(ScriptRegistration fn, int row) {
  CScriptRegistry::Instance().Add(fn, row);
  return true;
}
