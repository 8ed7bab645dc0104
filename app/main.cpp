// Entry point of the game program: one application object for the whole run.
//
//   Lumaris [--parent-window ID]
//   Lumaris --help
//
// --parent-window shows the game inside another program's window (an X window
// id, decimal or 0x hexadecimal): the game's window is a child of it, at its
// top-left corner, and takes its size when it is resized. --help prints the
// usage and ends. Any other argument prints the usage on standard error and
// ends with status 2, before anything starts.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/LUX.h"
#include "platform/os/OutOfMemory.h"
#include "script/ScriptHost.h"
#include "src/Base/GameApp.h"

namespace {

const char* const kParentWindow = "--parent-window";

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage: %s [--parent-window ID]\n"
               "Plays the game whose \"data\" folder is in the working folder: start it there.\n"
               "\n"
               "  --parent-window ID  show the game inside the X window ID (decimal or 0x\n"
               "                      hexadecimal), at its top-left corner and at its size\n"
               "  -h, --help          print this help and end\n"
               "\n"
               "The game writes its settings, logs and saved games into\n"
               "${XDG_DATA_HOME:-~/.local/share}/QVR Game Studios/Lumaris - Tidesong/.\n",
               program_invocation_short_name);
}

struct SArguments {
  bool help = false;
  std::string parentWindow;  // as given; empty when not given
  bool hasParentWindow = false;
  std::string error;  // what is wrong with the arguments; empty when nothing
};

SArguments ReadArguments(int argc, char** argv) {
  SArguments a;
  const size_t length = std::strlen(kParentWindow);
  for (int i = 1; i < argc && a.error.empty(); ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      a.help = true;
    } else if (std::strcmp(arg, kParentWindow) == 0) {
      a.hasParentWindow = true;
      a.parentWindow = i + 1 < argc ? argv[++i] : "";
    } else if (std::strncmp(arg, kParentWindow, length) == 0 && arg[length] == '=') {
      a.hasParentWindow = true;
      a.parentWindow = arg + length + 1;
    } else if (arg[0] == '-') {
      a.error = std::string("unknown option \"") + arg + "\"";
    } else {
      a.error = std::string("unexpected argument \"") + arg + "\"";
    }
  }
  return a;
}

// The window id of "--parent-window ID"; -1 (with the reason on standard error)
// when it is not one.
long long ParentWindowId(const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long id = std::strtoull(value.c_str(), &end, 0);
  if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0 || id == 0 || id > 0xFFFFFFFFull) {
    std::fprintf(stderr, "%s: %s takes an X window id (decimal or 0x hexadecimal), not \"%s\"\n",
                 program_invocation_short_name, kParentWindow, value.c_str());
    return -1;
  }
  return static_cast<long long>(id);
}

}  // namespace

int main(int argc, char** argv) {
  const SArguments arguments = ReadArguments(argc, argv);
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, arguments.error.c_str());
    PrintUsage(stderr);
    return 2;
  }
  if (arguments.help) {
    PrintUsage(stdout);
    return 0;
  }
  const long long parent = arguments.hasParentWindow ? ParentWindowId(arguments.parentWindow) : 0;
  if (parent < 0) return 2;
  bool started = false;
  {
    GameApp app;
    if (parent > 0)
      app.GetLux()->System_SetWindowHandle(ParentWindow,
                                           reinterpret_cast<luxWindowHandle>(static_cast<uintptr_t>(parent)));
    started = app.Init();
    if (started) app.Run();
  }
  // A start-up that failed, or a run that ended because memory ran out (their
  // reasons are in the logs), is not reported as success. A game that a
  // script ended with os.exit(code) ends with that code (its first os.exit's).
  if (!started || lux::os::MemoryRanOut()) return 1;
  const CScriptHost* host = *CScriptHost::InstanceSlot();
  return host != nullptr && host->ExitAsked() ? host->ExitCode() : 0;
}
