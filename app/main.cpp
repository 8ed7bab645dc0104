// Entry point of the game program: one application object for the whole run.
//
//   Lumaris [--parent-window ID]
//
// --parent-window shows the game inside another program's window (an X window
// id, decimal or 0x hexadecimal): the game's window is a child of it, at its
// top-left corner, and takes its size when it is resized. Other arguments are
// ignored.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/LUX.h"
#include "src/Base/GameApp.h"

namespace {

// The value of "--parent-window ID" or "--parent-window=ID"; 0 when not given,
// -1 (with the reason on standard error) when it is not a window id.
long long ParentWindowArgument(int argc, char** argv) {
  const char* const option = "--parent-window";
  const size_t length = std::strlen(option);
  for (int i = 1; i < argc; ++i) {
    const char* value = nullptr;
    if (std::strcmp(argv[i], option) == 0)
      value = i + 1 < argc ? argv[i + 1] : "";
    else if (std::strncmp(argv[i], option, length) == 0 && argv[i][length] == '=')
      value = argv[i] + length + 1;
    if (!value) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long long id = std::strtoull(value, &end, 0);
    if (*value == '\0' || *value == '-' || *end != '\0' || errno != 0 || id == 0 || id > 0xFFFFFFFFull) {
      std::fprintf(stderr, "%s: %s takes an X window id (decimal or 0x hexadecimal), not \"%s\"\n",
                   program_invocation_short_name, option, value);
      return -1;
    }
    return static_cast<long long>(id);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long long parent = ParentWindowArgument(argc, argv);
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
  // A start-up that failed (its reason is in the logs) is not reported as success.
  return started ? 0 : 1;
}
