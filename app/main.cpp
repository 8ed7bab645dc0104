// Entry point of the game program: one application object for the whole run.
#include "src/Base/GameApp.h"

int main() {
  bool started = false;
  {
    GameApp app;
    started = app.Init();
    if (started) app.Run();
  }
  // A start-up that failed (its reason is in the logs) is not reported as success.
  return started ? 0 : 1;
}
