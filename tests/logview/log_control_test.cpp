// The log control in a bare window, driven through the operations the
// manager uses and the events a user makes.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "manager/log_control.h"
#include "tests/gui_support/gui_harness.h"
#include "tests/support/require.h"

namespace {

using qde::gui::Pump;

wxString ClipboardText() {
  wxString text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText();
    wxTheClipboard->Close();
  }
  return text;
}

void SetClipboardText(const wxString& text) {
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
}

class LogControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDE_REQUIRE_DISPLAY();
    frame_ = new wxFrame(nullptr, wxID_ANY, "log", wxDefaultPosition, wxSize(700, 300));
    auto* panel = new wxPanel(frame_);
    // As the main window makes its log.
    log = new LogControl(panel, wxID_ANY, wxEmptyString, wxPoint(0, 20), wxSize(616, 152),
                         wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator,
                         "ID_TEXTCTRL1");
    log->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                        "Arial"));
    frame_->Show();
    Pump();
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    Pump();
  }

  // The main window's coloured message: line break, message in colour,
  // default style empty again.
  void AppendLog(const wxString& text, const wxColour& colour = wxNullColour) {
    log->AppendText("\n");
    log->SetDefaultStyle(wxTextAttr(colour, wxNullColour, wxNullFont));
    log->AppendText(text);
    log->SetDefaultStyle(wxTextAttr());
  }

  wxColour TextColourAt(long pos) {
    wxTextAttr attr;
    EXPECT_TRUE(log->GetStyle(pos, attr)) << pos;
    return attr.GetTextColour();
  }

  void Mouse(wxEventType type, long pos, bool shift = false) {
    wxMouseEvent event(type);
    const wxPoint at = log->PositionToCoords(pos);
    event.SetPosition(wxPoint(at.x + 1, at.y + 2));  // inside the character's cell
    event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION ||
                      type == wxEVT_LEFT_DCLICK);
    event.SetShiftDown(shift);
    event.SetEventObject(log);
    log->GetEventHandler()->ProcessEvent(event);
  }

  void Key(int code, bool shift = false, bool ctrl = false) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = code;
    down.SetShiftDown(shift);
    down.SetControlDown(ctrl);
    down.SetEventObject(log);
    if (!log->GetEventHandler()->ProcessEvent(down) || down.GetSkipped()) {
      wxKeyEvent chr(wxEVT_CHAR, down);
      log->GetEventHandler()->ProcessEvent(chr);
    }
  }

  std::pair<long, long> Selection() {
    long from = -1, to = -1;
    log->GetSelection(&from, &to);
    return {from, to};
  }

  bool PositionVisible(long pos) {
    const wxPoint at = log->PositionToCoords(pos);
    return at.y >= 0 && at.y < log->GetClientSize().y;
  }

  LogControl* log = nullptr;

 private:
  wxFrame* frame_ = nullptr;
};

struct Piece {
  wxString text;
  wxColour colour = wxNullColour;  // wxNullColour: the default style
};

wxString Repeat(const wxString& s, int n) {
  wxString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Reads of 1024 bytes shown as HEX, as the terminal appends them.
std::vector<Piece> HexReads(int reads) {
  return std::vector<Piece>(reads, Piece{Repeat("41 ", 1024), wxNullColour});
}

TEST_F(LogControlTest, HoldsAndCopiesExactlyTheAppendedText) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases = {
      {"messages that start and continue lines",
       {{"\nTrying to connect (timeout = 10 sec) ... "}, {" succeeded"}, {"\nDisconnect"}}},
      {"CR and LF in every mix, split between appends",
       {{"a\r\nb"}, {"\r"}, {"\nc\n\r"}, {"\r\r\n"}, {"\n\n"}, {"end\r"}}},
      {"100 KB of HEX without a line break, in reads", HexReads(34)},
      {"one 100 KB word", {{wxString(100 * 1024, 'x')}}},
      {"two colours", {{"\nplain "}, {"red", *wxRED}, {" plain"}, {"blue\n", *wxBLUE}}},
      {"tabs, control characters, accents, beyond Latin-1",
       {{"\tcol\t1\x01\x1b[0m\x7f"}, {wxString::FromUTF8("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log->Clear();
    wxString expected;
    for (const auto& piece : c.pieces) {
      if (piece.colour.IsOk()) log->SetDefaultStyle(wxTextAttr(piece.colour));
      log->AppendText(piece.text);
      if (piece.colour.IsOk()) {
        EXPECT_EQ(TextColourAt(static_cast<long>(expected.length())), piece.colour);
        log->SetDefaultStyle(wxTextAttr());
      }
      expected += piece.text;
    }
    EXPECT_EQ(log->GetValue(), expected);
    EXPECT_EQ(log->GetLastPosition(), static_cast<long>(expected.length()));

    log->SelectAll();
    SetClipboardText("stale");
    log->Copy();
    EXPECT_EQ(ClipboardText(), expected);

    log->SetSelection(3, 17);
    EXPECT_EQ(log->GetStringSelection(), expected.Mid(3, 14));
    EXPECT_EQ(log->GetRange(5, 9), expected.Mid(5, 4));
  }
}

TEST_F(LogControlTest, ColouredMessagesKeepTheirColourToThemselves) {
  AppendLog("Update firmware: failed", *wxRED);
  log->AppendText(" next");
  AppendLog("Firmware upgraded successfully");

  const wxString value = log->GetValue();
  EXPECT_EQ(value, "\nUpdate firmware: failed next\nFirmware upgraded successfully");
  const wxColour own = log->GetForegroundColour();
  EXPECT_EQ(TextColourAt(0), own);                        // the line break before the message
  EXPECT_EQ(TextColourAt(1), *wxRED);                     // the message
  EXPECT_EQ(TextColourAt(value.Find(" next")), own);      // a plain append afterwards
  EXPECT_EQ(TextColourAt(value.Find("Firmware")), own);   // wxNullColour: the control's own
  EXPECT_TRUE(log->GetDefaultStyle().IsDefault());

  // Attributes merge into the default style; only an empty one resets it.
  log->SetDefaultStyle(wxTextAttr(*wxRED));
  log->SetDefaultStyle(wxTextAttr(wxNullColour, *wxLIGHT_GREY));
  log->AppendText("x");
  wxTextAttr attr;
  ASSERT_TRUE(log->GetStyle(log->GetLastPosition() - 1, attr));
  EXPECT_EQ(attr.GetTextColour(), *wxRED);
  EXPECT_EQ(attr.GetBackgroundColour(), *wxLIGHT_GREY);
  EXPECT_FALSE(log->GetStyle(log->GetLastPosition(), attr));
}

TEST_F(LogControlTest, ClearEmptiesTheLogAndKeepsTheDefaultStyle) {
  int text_events = 0;  // as the text control, every change is announced
  log->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++text_events; });
  log->Clear();  // on an empty log: nothing happens
  EXPECT_TRUE(log->IsEmpty());

  AppendLog("one");
  log->SetSelection(1, 3);
  log->SetDefaultStyle(wxTextAttr(*wxRED));
  log->Clear();
  EXPECT_EQ(log->GetValue(), "");
  EXPECT_EQ(log->GetLastPosition(), 0);
  EXPECT_FALSE(log->CanCopy());

  log->AppendText("\nred again");
  EXPECT_EQ(TextColourAt(1), *wxRED);
  log->AppendText("");
  EXPECT_EQ(text_events, 5);  // 2 Clear, 2 appends of AppendLog, 1 append; none for ""
  log->SetDefaultStyle(wxTextAttr());
  AppendLog("two");
  EXPECT_EQ(log->GetValue(), "\nred again\ntwo");  // the next message starts a new line
}

// Rows end where the next word would not fit in the control as the text is
// really drawn, and no row is wider than the control.
TEST_F(LogControlTest, WrapsAtTheControlsWidth) {
  for (const auto& piece : HexReads(34)) log->AppendText(piece.text);
  log->AppendText("\nshort line\n" + wxString(700, 'w'));
  const wxString value = log->GetValue();

  wxClientDC dc(log);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  gc->SetFont(log->GetFont(), *wxBLACK);
  const auto width = [&](const wxString& s) {
    double w = 0, h = 0;
    gc->GetTextExtent(s, &w, &h);
    return w;
  };
  const double room = log->GetClientSize().x - 2;  // the text's left margin

  std::vector<long> starts{0};
  for (long p = 1; p <= log->GetLastPosition(); ++p)
    if (log->PositionToCoords(p).y != log->PositionToCoords(p - 1).y) starts.push_back(p);
  starts.push_back(log->GetLastPosition());
  ASSERT_GT(starts.size(), 50u);

  int hex_rows = 0;
  for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
    wxString row = value.Mid(starts[r], starts[r + 1] - starts[r]);
    const bool line_end = row.EndsWith("\n");
    row.Trim();  // blanks at a row's end hang past the edge
    EXPECT_LE(width(row), room) << "row " << r << ": " << row;
    if (row.StartsWith("41") && !line_end && r + 2 < starts.size()) {
      ++hex_rows;
      EXPECT_EQ(row.Length() % 3, 2u) << "a HEX value cut at row " << r;
      EXPECT_GT(width(row + " 41"), room) << "the next value would have fitted on row " << r;
    }
  }
  EXPECT_GT(hex_rows, 100);
}

TEST_F(LogControlTest, FollowsTheEndUnlessScrolledAway) {
  for (int i = 0; i < 300; ++i) log->AppendText(wxString::Format("\nline %d", i));
  EXPECT_TRUE(PositionVisible(log->GetLastPosition()));
  EXPECT_FALSE(PositionVisible(0));

  // Scrolled up to read: new text does not pull the view away.
  log->ShowPosition(0);
  log->AppendText("\nmore");
  EXPECT_TRUE(PositionVisible(0));
  EXPECT_FALSE(PositionVisible(log->GetLastPosition()));

  // Back at the end: it follows again, also through a long unbroken line.
  log->ShowPosition(log->GetLastPosition());
  for (const auto& piece : HexReads(8)) log->AppendText(piece.text);
  EXPECT_TRUE(PositionVisible(log->GetLastPosition()));

  // The mouse wheel scrolls away from the end.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = 120;
  wheel.m_wheelDelta = 120;
  wheel.m_linesPerAction = 3;
  log->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_FALSE(PositionVisible(log->GetLastPosition()));
}

TEST_F(LogControlTest, MouseSelects) {
  log->AppendText("alpha beta\ngamma delta");
  Mouse(wxEVT_LEFT_DOWN, 2);
  Mouse(wxEVT_MOTION, 14);
  Mouse(wxEVT_LEFT_UP, 14);
  EXPECT_EQ(Selection(), std::make_pair(2L, 14L));
  EXPECT_EQ(log->GetStringSelection(), "pha beta\ngam");

  // Shift+click moves the selection's end; the start stays.
  Mouse(wxEVT_LEFT_DOWN, 19, true);
  Mouse(wxEVT_LEFT_UP, 19, true);
  EXPECT_EQ(log->GetStringSelection(), "pha beta\ngamma de");

  // A double click selects the word under the pointer.
  Mouse(wxEVT_LEFT_DOWN, 13);
  Mouse(wxEVT_LEFT_UP, 13);
  Mouse(wxEVT_LEFT_DCLICK, 13);
  Mouse(wxEVT_LEFT_UP, 13);
  EXPECT_EQ(log->GetStringSelection(), "gamma");

  // The selection stays while text arrives.
  log->AppendText(" epsilon");
  EXPECT_EQ(log->GetStringSelection(), "gamma");
  EXPECT_FALSE(log->HasCapture());
}

TEST_F(LogControlTest, KeyboardSelectsAndCopiesButNeverTypes) {
  log->AppendText("first row\r\nsecond row");
  Mouse(wxEVT_LEFT_DOWN, 0);
  Mouse(wxEVT_LEFT_UP, 0);
  for (int i = 0; i < 3; ++i) Key(WXK_RIGHT, true);
  EXPECT_EQ(log->GetStringSelection(), "fir");
  Key(WXK_END, true);
  EXPECT_EQ(log->GetStringSelection(), "first row");
  Key(WXK_RIGHT, true);  // "\r\n" is one step
  EXPECT_EQ(log->GetStringSelection(), "first row\r\n");
  Key(WXK_END, true);
  EXPECT_EQ(log->GetStringSelection(), "first row\r\nsecond row");
  Key(WXK_HOME, true, true);
  EXPECT_EQ(Selection(), std::make_pair(0L, 0L));

  const wxString before = log->GetValue();
  for (int key : {int('x'), int(WXK_DELETE), int(WXK_BACK), int(WXK_RETURN)}) Key(key);
  Key('V', false, true);
  EXPECT_EQ(log->GetValue(), before);

  Key('A', false, true);
  SetClipboardText("stale");
  Key('C', false, true);
  EXPECT_EQ(ClipboardText(), before);
  EXPECT_FALSE(log->IsEditable());
}

TEST_F(LogControlTest, ContextMenuCopiesAndSelectsAll) {
  log->AppendText("\nStart search devices. Please wait...");
  std::unique_ptr<wxMenu> menu(log->CreateContextMenu());
  ASSERT_NE(menu->FindItem(wxID_COPY), nullptr);
  ASSERT_NE(menu->FindItem(wxID_SELECTALL), nullptr);
  EXPECT_FALSE(menu->IsEnabled(wxID_COPY));  // nothing selected yet
  EXPECT_TRUE(menu->IsEnabled(wxID_SELECTALL));

  wxCommandEvent select_all(wxEVT_MENU, wxID_SELECTALL);
  log->GetEventHandler()->ProcessEvent(select_all);
  EXPECT_EQ(Selection(), std::make_pair(0L, log->GetLastPosition()));
  menu.reset(log->CreateContextMenu());
  EXPECT_TRUE(menu->IsEnabled(wxID_COPY));

  SetClipboardText("stale");
  wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
  log->GetEventHandler()->ProcessEvent(copy);
  EXPECT_EQ(ClipboardText(), log->GetValue());
}

// A long session: tens of megabytes stay complete and the end in view.
TEST_F(LogControlTest, KeepsTensOfMegabytes) {
  const wxString read = Repeat("41 ", 1024);
  const int reads = 8 * 1024;  // 8 MiB received, 24 M characters shown
  for (int i = 0; i < reads; ++i) log->AppendText(read);
  log->AppendText("\nend");
  const long last = log->GetLastPosition();
  EXPECT_EQ(last, reads * 3072L + 4);
  EXPECT_EQ(log->GetRange(last - 10, last), "41 41 \nend");
  EXPECT_TRUE(PositionVisible(last));
}

}  // namespace
