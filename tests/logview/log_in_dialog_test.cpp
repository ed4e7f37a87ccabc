// The main window's log is the log control, made as the text control was,
// and stays usable while a device streams HEX data into it.
#include "tests/gui_support/gui_harness.h"

#include <wx/font.h>
#include <wx/textctrl.h>

using qde::gui::ManagerDialogTest;

TEST_F(ManagerDialogTest, LogIsTheLogControlWithTheTextControlsPlaceAndLook) {
  auto& log = Get<LogControl>("ID_TEXTCTRL1");
  EXPECT_EQ(log.GetId(), QD_ETH_ManagerDialog::ID_TEXTCTRL1);
  EXPECT_EQ(log.GetParent(), dialog);
  EXPECT_EQ(log.GetPosition(), wxPoint(0, 352));
  EXPECT_EQ(log.GetSize(), wxSize(616, 152));
  const long style = wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL;
  EXPECT_EQ(log.GetWindowStyleFlag() & style, style);
  const wxFont font = log.GetFont();
  EXPECT_EQ(font.GetFaceName(), "Arial");
  EXPECT_EQ(font.GetPointSize(), 10);
  EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_FALSE(font.GetUnderlined());
  EXPECT_TRUE(log.IsEmpty());
}

TEST_F(ManagerDialogTest, LogTakesStreamedHexAndMessagesAndClears) {
  auto& log = Get<LogControl>("ID_TEXTCTRL1");
  wxString read;
  for (int i = 0; i < 1024; ++i) read += "41 ";
  wxString expected = "\nConnected";
  log.AppendText(expected);
  for (int i = 0; i < 200; ++i) {  // 200 reads of 1024 bytes, one unbroken line
    log.AppendText(read);
    expected += read;
  }
  dialog->AppendLog("Update firmware: failed", wxColour("RED"));
  expected += "\nUpdate firmware: failed";
  qde::gui::Pump();

  EXPECT_EQ(LogText(), expected);
  EXPECT_EQ(LogColourAt(static_cast<long>(expected.length()) - 1), wxColour("RED"));
  EXPECT_NE(LogColourAt(static_cast<long>(expected.length()) - 24), wxColour("RED"));
  const wxPoint end = log.PositionToCoords(log.GetLastPosition());
  EXPECT_GE(end.y, 0);
  EXPECT_LT(end.y, log.GetClientSize().y);  // the newest text is in view

  Click("ID_BUTTON9");
  EXPECT_EQ(LogText(), "");
}
