#pragma once

#include <functional>

namespace lux::os {

// Runs `wait` (a call that waits for the player, such as a message box, which
// the window system shows in a child process of its own) on a thread of its own,
// while the calling thread waits for it to return or for a request to end the
// program (SIGTERM, or SIGINT from the terminal). On such a request the child
// processes that appeared meanwhile are stopped, which ends the wait; the
// request then goes on to the handler that was in place before (the event
// loop's, which asks the game to end; or the default one, which ends the
// process). Where no child process can be stopped the process ends by the
// signal. Returns the signal that ended the wait, 0 when the player did.
int WaitEndingOnSignal(const std::function<void()>& wait);

// A write past the process's file-size limit (RLIMIT_FSIZE, `ulimit -f`)
// raises SIGXFSZ, whose default action ends the process (with a core dump) in
// the middle of the write. Ignored, the write fails with EFBIG instead, which
// the logs and the saves handle as they handle a full disk: a row or a save
// left out, the files whole, the game going on. Called once at the start; a
// handler someone installed before is kept. True when SIGXFSZ is ignored
// afterwards.
bool IgnoreFileSizeLimitSignal();

}  // namespace lux::os
