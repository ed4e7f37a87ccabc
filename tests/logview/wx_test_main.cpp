// Starts the toolkit for the GUI tests, then runs them inside one active
// event loop. Without a display the toolkit is not started and each test's
// QDE_REQUIRE_DISPLAY() reports why.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>

#include "support/require.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qde::testing::missing_display().empty()) return RUN_ALL_TESTS();

  wxApp::SetInstance(new wxApp);
  int wx_argc = 1;
  if (!wxEntryStart(wx_argc, argv)) {
    std::fprintf(stderr, "the toolkit did not start\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  int rc;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    rc = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return rc;
}
