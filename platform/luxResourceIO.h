// The few platform services the resource readers use: whole-file reads through
// the platform's resource loader (packs first, then the disk), the platform log
// and the platform's random generator. Kept behind these functions so that the
// readers can be exercised without a window, and so tests can watch the log.
#pragma once

#include <functional>
#include <string>

namespace lux {
namespace res {

// Reads the whole resource into out. False (out empty) when it cannot be read;
// the loader has then logged why.
bool LoadFile(const std::string& name, std::string& out);

// One line in the platform log ("app.log"). The text is written as it is,
// never used as a format.
void WriteLog(const std::string& line);

// A random float in [lo, hi] from the platform's generator.
float RandomFloat(float lo, float hi);

// Test hooks: every log line also goes to the sink; a random source replaces
// the platform's generator while set. Pass an empty function to remove.
void SetLogSink(std::function<void(const std::string&)> sink);
void SetRandomSource(std::function<float(float, float)> source);

}  // namespace res
}  // namespace lux
