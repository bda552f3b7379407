/*
 * Checks WebEngineRefusesRoot against a table of process starts: it refuses only when the first
 * field is 0, and a set variable, a --no-sandbox argument or engine flags holding --no-sandbox
 * each lift the refusal.
 */
#include "app/settings/root_start.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

struct RootCase {
  const char* name;
  ProcessStart start;
  bool refused;
};

TEST(RootStart, TheEngineRefusesRootOnlyWithItsSandboxOn) {
  // Near spellings such as "--sandbox" or "-no-sandbox" do not count, so the third case is still
  // refused.
  const RootCase cases[] = {
      {"normal user", {1000, false, "", {}}, false},
      {"root", {0, false, "", {}}, true},
      {"root with other arguments", {0, false, "--disable-gpu", {"--sandbox", "-no-sandbox"}}, true},
      {"root, variable set", {0, true, "", {}}, false},
      {"root, argument", {0, false, "", {"--foo", "--no-sandbox"}}, false},
      {"root, engine flags", {0, false, "--disable-gpu  --no-sandbox", {}}, false},
  };
  for (const RootCase& c : cases) EXPECT_EQ(WebEngineRefusesRoot(c.start), c.refused) << c.name;
}

}  // namespace
}  // namespace wendrel::app
