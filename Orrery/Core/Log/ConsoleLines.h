#pragma once
// Lines for the developer console written from any thread (the texture loader
// on the preloader's worker, for one). They wait here until the main thread
// hands them to the console, so the console's own lists are only ever touched
// by the main thread.

#include <string>
#include <vector>

namespace Orrery {

// Queues a line (thread-safe). Beyond 1000 waiting lines the oldest are dropped.
void PostConsoleLine(const std::string& line);
// Takes every waiting line, oldest first (thread-safe).
std::vector<std::string> TakePostedConsoleLines();

}  // namespace Orrery
