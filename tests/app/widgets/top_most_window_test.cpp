/*
 * Checks that TTopMostWindow fires its before and after handlers only when SetAlwaysOnTop changes
 * the value, with the old value seen in before and the new value in after, and that the form's
 * stays-on-top flag follows that value.
 */
#include "app/widgets/top_most_window.h"

#include <string>

#include <gtest/gtest.h>

#include <QWidget>

namespace wendrel::app {
namespace {

TEST(TopMostWindow, OnlyAChangeFiresTheEventsAndSetsTheHint) {
  QWidget form;
  // The form is shown first, so the later isVisible check proves that changing the flags left it
  // shown.
  form.show();
  TTopMostWindow topMost(form);
  std::string events;
  topMost.OnBeforeChange = [&] { events += "before(" + std::to_string(topMost.AlwaysOnTop()) + ")"; };
  topMost.OnAfterChange = [&] { events += "after(" + std::to_string(topMost.AlwaysOnTop()) + ")"; };

  topMost.SetAlwaysOnTop(false);
  EXPECT_EQ(events, "");
  topMost.SetAlwaysOnTop(true);
  EXPECT_EQ(events, "before(0)after(1)");
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form.isVisible());
  topMost.SetAlwaysOnTop(true);
  EXPECT_EQ(events, "before(0)after(1)");
  topMost.SetAlwaysOnTop(false);
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace wendrel::app
