#pragma once
// The binding registry: every source file that binds engine classes to Lua queues
// its registration function while the program loads, with the row that orders it:
//
//   static bool sRegistered = QueueFileRegistration(&RegisterScriptClasses, 4);
//
// The queue runs (sorted by row, stable for equal rows, so base classes come
// first) the next time anything enters the script state: CScriptHost::GetState,
// RunFile, DoString, CallFunction... No one calls a registration function directly.

#include <cstddef>
#include <vector>

using ScriptRegistration = void (*)();

class CScriptRegistry {
 public:
  static CScriptRegistry& Instance();

  // Appends a registration function with its row number.
  void Add(ScriptRegistration fn, int row);

  // Runs and empties the queue: the queue is copied and emptied first, so a
  // registration that enters the host again runs nothing twice; one queued while
  // the copy runs waits for the next entry. Registrations run sorted by row;
  // equal rows keep the order in which they were queued.
  void RunPending();

  bool HasPending() const { return !mQueue.empty(); }
  std::size_t PendingCount() const { return mQueue.size(); }

 private:
  CScriptRegistry() = default;
  struct SEntry {
    ScriptRegistration fn;
    int row;
  };
  std::vector<SEntry> mQueue;
};

// Queues fn at row `row`; always true (it initialises one static bool per file).
bool QueueFileRegistration(ScriptRegistration fn, int row);
