// The X error filter: an error on an adopted connection is ignored (the process goes on), while an
// error on any other connection still reaches the handler that was there before.
#include "platform/linux/x11_errors.h"

// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>

#include "support/private_display.h"

namespace {

int foreign_errors = 0;
int count_error(Display*, XErrorEvent*) {
  ++foreign_errors;
  return 0;
}

TEST(X11ErrorFilter, IgnoresAdoptedConnectionsAndForwardsOthers) {
  testing_support::PrivateDisplay xvfb;
  ASSERT_FALSE(xvfb.name().empty()) << "Xvfb did not start";
  Display* ours = XOpenDisplay(xvfb.name().c_str());
  Display* theirs = XOpenDisplay(xvfb.name().c_str());
  ASSERT_TRUE(ours && theirs);
  platform::linux_backend::adopt_x11_connection(ours);
  XSetErrorHandler(count_error);  // as GDK would, after our filter was first installed
  platform::linux_backend::install_x11_error_filter();

  const Window gone = 0x3fffff0;  // no such window
  XMapWindow(ours, gone);
  XSync(ours, False);
  EXPECT_EQ(foreign_errors, 0);
  XMapWindow(theirs, gone);
  XSync(theirs, False);
  EXPECT_EQ(foreign_errors, 1);

  platform::linux_backend::forget_x11_connection(ours);
  XCloseDisplay(ours);
  XCloseDisplay(theirs);
}

}  // namespace
