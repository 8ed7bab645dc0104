// The engine asks Mesa for its threaded GL dispatch only when nobody else chose:
// a value the player or a launcher put in the environment ("false" turns it
// off) is kept, and a machine with too few processors is not asked to spare one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/Window.h"

namespace {

TEST(ThreadedGlRequest, AskedOnlyWhenUnsetAndProcessorsAllow) {
  struct Case {
    const char* current;
    int processors;
    bool ask;
  } cases[] = {
      {nullptr, 8, true}, {nullptr, 4, true}, {"false", 8, false},
      {"true", 8, false}, {"", 8, false},     {nullptr, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + ", " + std::to_string(c.processors));
    EXPECT_EQ(lux::os::ShouldRequestThreadedGl(c.current, c.processors), c.ask);
  }
}

TEST(ThreadedGlRequest, ThePlayersValueStays) {
  setenv("mesa_glthread", "false", 1);
  lux::os::RequestThreadedGlDriver();
  EXPECT_STREQ(getenv("mesa_glthread"), "false");
  unsetenv("mesa_glthread");
}

}  // namespace
