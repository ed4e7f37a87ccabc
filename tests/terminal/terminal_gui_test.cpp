// The Terminal page of the real main window against qdesim's terminal role,
// over loopback TCP: connecting with each protocol, what the device sends as
// the log shows it, and what Send puts on the wire as the device receives it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <sstream>

#include "tests/gui_support/gui_harness.h"
#include "tests/support/child.h"
#include "tests/support/require.h"

namespace {

using namespace std::chrono_literals;
using qde::gui::CapturedDialog;
using qde::gui::PumpUntil;
using Bytes = std::vector<unsigned>;

constexpr int kTelnet = 0, kRaw = 1, kNiv = 2, kKsa = 3, kKsa3 = 4;
constexpr int kAscii = 0, kHex = 1, kDec = 2;
const wxString kTrying = "\nTrying to connect (timeout = 10 sec) ... ";
const wxString kBadHex = "Data is not correct. \nExample data: 02 56 3F 4A";
const wxString kBadDec = "Data is not correct. \nExample data: 002 255 123 044";

Bytes hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  unsigned v;
  while (in >> std::hex >> v) out.push_back(v);
  return out;
}

// One qdesim terminal on a free loopback port.
class Device {
 public:
  explicit Device(const std::vector<std::string>& options) : child_(argv(options)) {
    const std::string marker = "listening on 127.0.0.1:";
    if (!child_.wait_for_output(marker, 5s)) throw std::runtime_error("qdesim did not start: " + child_.err());
    const std::string out = child_.out();
    port_ = std::stoi(out.substr(out.find(marker) + marker.size()));
  }

  wxString port() const { return wxString::Format("%d", port_); }

  // Every byte the device has received, in order.
  Bytes received() const {
    Bytes all;
    for (const std::string& line : lines("recv: ")) {
      const Bytes b = hex(line);
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> found;
    std::istringstream in(child_.out());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
  }
  std::string output() const { return child_.out() + child_.err(); }
  bool said(const std::string& line) const {
    std::istringstream in(child_.out());
    std::string l;
    while (std::getline(in, l))
      if (l == line) return true;
    return false;
  }

 private:
  static std::vector<std::string> argv(const std::vector<std::string>& options) {
    std::vector<std::string> a = {QDESIM_PATH, "--role", "terminal", "--terminal-bind", "127.0.0.1",
                                  "--terminal-port", "0", "--timeout", "120"};
    a.insert(a.end(), options.begin(), options.end());
    return a;
  }

  qde::testing::Child child_;
  int port_ = 0;
};

class TerminalPage : public qde::gui::ManagerDialogTest {
 protected:
  void SetUp() override {
    QDE_REQUIRE_DISPLAY();
    ManagerDialogTest::SetUp();
  }

  bool Enabled(const char* name) { return Get<wxWindow>(name).IsEnabled(); }
  void ExpectButtons(bool connect, bool disconnect, bool send, const char* when) {
    EXPECT_EQ(Enabled("ID_BUTTON7"), connect) << when;
    EXPECT_EQ(Enabled("ID_BUTTON8"), disconnect) << when;
    EXPECT_EQ(Enabled("ID_BUTTON6"), send) << when;
  }

  void Connect(const Device& d, int protocol, const wxString& key = "7391046285173940") {
    Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue("127.0.0.1");
    Get<wxTextCtrl>("ID_TEXTCTRL6").SetValue(d.port());
    SelectComboItem("ID_COMBOBOX1", protocol);
    Get<wxTextCtrl>("ID_TEXTCTRL8").SetValue(key);
    Click("ID_BUTTON7");
  }
  void ConnectOk(const Device& d, int protocol) {
    const size_t before = LogText().length();
    Connect(d, protocol);
    ASSERT_EQ(LogText().Mid(before, kTrying.length() + 10), kTrying + " succeeded");
  }

  void Send(const wxString& text, int format) {
    SelectComboItem("ID_COMBOBOX2", format);
    Get<wxTextCtrl>("ID_TEXTCTRL7").SetValue(text);
    Click("ID_BUTTON6");
  }

  // Waits until the log ends with text.
  bool LogEndsWith(const wxString& text) {
    return PumpUntil([&] { return LogText().EndsWith(text); }, 5s);
  }
  // Waits until the device has received at least n bytes.
  bool DeviceGot(const Device& d, size_t n) {
    return PumpUntil([&] { return d.received().size() >= n; }, 5s);
  }
  std::vector<wxString> Messages() {
    std::vector<wxString> m;
    for (const CapturedDialog& c : modals.seen()) {
      EXPECT_EQ(c.caption, "Alert !");
      m.push_back(c.message);
    }
    return m;
  }
};

TEST_F(TerminalPage, ConnectWithEachProtocolThenDisconnect) {
  const struct {
    int protocol;
    const char* mode;
  } cases[] = {{kTelnet, "telnet"}, {kRaw, "echo"}, {kNiv, "niv"}, {kKsa, "ksa"}, {kKsa3, "ksa3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Device device({"--terminal-mode", c.mode});
    ExpectButtons(true, false, false, "before");
    ConnectOk(device, c.protocol);
    ExpectButtons(false, true, true, "connected");
    ASSERT_TRUE(PumpUntil([&] { return device.said("terminal: connected"); }, 5s));
    if (c.protocol == kTelnet) {
      ASSERT_TRUE(PumpUntil([&] { return device.said("telnet: AYT answered"); }, 5s));
    }

    Send("41 42", kHex);
    EXPECT_TRUE(LogEndsWith(" succeeded41 42 ")) << LogText();
    if (c.protocol >= kNiv) {
      EXPECT_TRUE(PumpUntil([&] { return device.said("payload: 41 42"); }, 5s));
      EXPECT_EQ(device.lines("payload: "), std::vector<std::string>{"41 42"});
    }

    Click("ID_BUTTON8");
    EXPECT_TRUE(LogText().EndsWith(" succeeded41 42 \nDisconnect"));
    ExpectButtons(true, false, false, "after Disconnect");
    EXPECT_TRUE(PumpUntil([&] { return device.said("terminal: closed by the client"); }, 5s));
    EXPECT_TRUE(modals.seen().empty());
    Click("ID_BUTTON9");  // clear the log
  }
}

TEST_F(TerminalPage, KeyMustHave16CharactersForVmpcOnly) {
  Device device({"--terminal-mode", "echo"});
  Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue("127.0.0.1");
  const wxString log = LogText();
  Connect(device, kKsa, "739104628517394");  // 15 characters
  EXPECT_EQ(Messages(), std::vector<wxString>{"Key length is not correct."});
  EXPECT_EQ(LogText(), log);
  ExpectButtons(true, false, false, "after the key message");

  // Telnet and RAW do not look at the key, even an empty one.
  modals.clear();
  Connect(device, kRaw, "");
  EXPECT_TRUE(LogText().EndsWith(kTrying + " succeeded"));
  EXPECT_TRUE(modals.seen().empty());
}

TEST_F(TerminalPage, RefusedConnectionFailsOnTheSameLine) {
  // A port that was free a moment ago: nothing listens there.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);

  for (const wxString& port : {wxString::Format("%d", ntohs(a.sin_port)), wxString("abc")}) {
    SCOPED_TRACE(port);
    modals.clear();
    Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue("127.0.0.1");
    Get<wxTextCtrl>("ID_TEXTCTRL6").SetValue(port);
    // Pressed from the running event loop, as a user does: the toolkit's wait
    // for the connection then watches the socket through that loop.
    bool done = false;
    dialog->CallAfter([&] {
      Click("ID_BUTTON7");
      done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done; }, 15s));
    EXPECT_TRUE(LogText().EndsWith(kTrying + " failed")) << LogText();
    EXPECT_EQ(Messages(), std::vector<wxString>{"Can't connect to the specified host"});
    ExpectButtons(true, false, false, "after the failure");
    // The toolkit reports the failed socket as lost once the handler is done:
    // a connection that never was is not announced as ended.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(LogText().EndsWith(kTrying + " failed")) << LogText();
    ExpectButtons(true, false, false, "after the failed socket's last events");
  }
}

TEST_F(TerminalPage, EnterInTheDataFieldSendsAsSendDoes) {
  Device device({"--terminal-mode", "echo"});
  Get<wxNotebook>("ID_NOTEBOOK1").SetSelection(1);
  auto& field = Get<wxTextCtrl>("ID_TEXTCTRL7");
  auto enter = [&](const wxString& text) {
    field.SetValue(text);
    field.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return field.HasFocus(); }));
    wxUIActionSimulator().Char(WXK_RETURN);
    qde::gui::Pump();
  };
  // Without a connection there is nothing to send to, as Send is greyed.
  enter("41 42");
  EXPECT_TRUE(modals.seen().empty());
  EXPECT_EQ(LogText(), "");

  ConnectOk(device, kRaw);
  SelectComboItem("ID_COMBOBOX2", kHex);
  enter("41 42");
  EXPECT_TRUE(DeviceGot(device, 2));
  EXPECT_EQ(device.received(), (Bytes{0x41, 0x42}));
  enter("4");
  EXPECT_EQ(Messages(), std::vector<wxString>{kBadHex});
  EXPECT_EQ(field.GetValue(), "4");
}

// An empty IP field must not reach this machine through the unset address
// 0.0.0.0, even though a device listens on the port.
TEST_F(TerminalPage, EmptyAddressFailsInsteadOfConnectingToThisMachine) {
  Device device({"--terminal-mode", "echo"});
  qde::gui::TakeLogMessages();
  Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue("");
  Get<wxTextCtrl>("ID_TEXTCTRL6").SetValue(device.port());
  Click("ID_BUTTON7");
  EXPECT_TRUE(LogText().EndsWith(kTrying + " failed")) << LogText();
  EXPECT_EQ(Messages(), std::vector<wxString>{"Can't connect to the specified host"});
  EXPECT_TRUE(qde::gui::TakeLogMessages().empty());
  ExpectButtons(true, false, false, "after the failure");
}

TEST_F(TerminalPage, DeviceClosingTheConnectionIsOneDisconnectAndConnectWorksAgain) {
  Device device({"--terminal-mode", "echo", "--terminal-close-after", "1"});
  ConnectOk(device, kRaw);
  Send("01", kHex);
  ASSERT_TRUE(LogEndsWith("\nDisconnect")) << LogText();
  ExpectButtons(true, false, false, "after the device closed");
  qde::gui::Pump();
  EXPECT_EQ(LogText().Freq('\n'), 2u) << "one Trying line, one Disconnect";

  ConnectOk(device, kRaw);
  ExpectButtons(false, true, true, "connected again");
  EXPECT_TRUE(modals.seen().empty());
}

TEST_F(TerminalPage, ReceivedBytesInEachFormat) {
  const struct {
    int format;
    const char* shown;
  } cases[] = {{kHex, "41 0D 0A "}, {kDec, "065 013 010 "}, {kAscii, "A\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Device device({"--terminal-mode", "echo", "--terminal-send", "41 0D 0A"});
    SelectComboItem("ID_COMBOBOX2", c.format);
    ConnectOk(device, kRaw);
    EXPECT_TRUE(LogEndsWith(wxString(" succeeded") + c.shown)) << LogText();
    Click("ID_BUTTON8");
    Click("ID_BUTTON9");
  }
}

// More than the drain loop reads in one turn: everything arrives, in order,
// whatever the chunks and turns.
TEST_F(TerminalPage, AFloodIsShownWholeAndInOrder) {
  constexpr int kBytes = 200000;
  Device device({"--terminal-mode", "flood", "--terminal-flood", std::to_string(kBytes)});
  SelectComboItem("ID_COMBOBOX2", kAscii);
  ConnectOk(device, kRaw);
  const size_t start = LogText().length();
  ASSERT_TRUE(PumpUntil([&] { return LogText().length() >= start + kBytes; }, 20s))
      << LogText().length() - start << " of " << kBytes;
  const std::string shown = LogText().Mid(start).ToStdString();
  std::string expected(kBytes, '\0');
  for (int i = 0; i < kBytes; ++i)
    expected[i] = "QD-ETH flood 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijkl\n"[i % 64];
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_TRUE(shown == expected) << "first difference at "
                                 << std::mismatch(expected.begin(), expected.end(), shown.begin()).first -
                                        expected.begin();
}

TEST_F(TerminalPage, TelnetNegotiationIsAnsweredAndNotShown) {
  Device device({"--terminal-mode", "telnet", "--terminal-send", "FF FF 41"});
  ConnectOk(device, kTelnet);
  ASSERT_TRUE(PumpUntil([&] { return device.said("telnet: AYT answered"); }, 5s));
  EXPECT_EQ(device.lines("telnet: "), (std::vector<std::string>{"DONT 1", "WILL 3", "AYT answered"}));
  EXPECT_EQ(device.received(), hex("FF FE 01  FF FB 03  0D 0A 5B 59 65 73 5D 0D 0A"));
  EXPECT_TRUE(LogEndsWith(" succeededFF 41 ")) << LogText();
}

TEST_F(TerminalPage, VmpcFrameSplitAcrossReadsIsShownOnce) {
  // The device answers in two writes 100 ms apart, cut after the 5th IV byte.
  Device device({"--terminal-mode", "ksa", "--terminal-split", "7"});
  ConnectOk(device, kKsa);
  Send("41 42 43", kHex);
  EXPECT_TRUE(LogEndsWith(" succeeded41 42 43 ")) << LogText();
}

TEST_F(TerminalPage, SendPutsTheFormatsBytesOnTheWire) {
  const struct {
    int protocol, format;
    bool line_feed;
    const wchar_t* text;
    const char* wire;  // nullptr: refused with a message
    const wxString* message;
  } cases[] = {
      {kRaw, kHex, false, L"12 34 56 78 90", "12 34 56 78 90", nullptr},
      {kRaw, kHex, false, L"  0a0B  ", "0A 0B", nullptr},
      {kRaw, kHex, false, L"FF", "FF", nullptr},
      {kTelnet, kHex, false, L"FF", "FF FF", nullptr},
      {kRaw, kHex, true, L"41", "41", nullptr},  // +LF only counts in ASCII
      {kRaw, kDec, false, L"002 255 123 044", "02 FF 7B 2C", nullptr},
      {kTelnet, kDec, false, L"002 255 123 044", "02 FF FF 7B 2C", nullptr},
      {kRaw, kDec, false, L"299", "2B", nullptr},
      {kRaw, kAscii, true, L"AB", "41 42 0A", nullptr},
      {kTelnet, kAscii, false, L"\u00FF", "FF", nullptr},
      {kRaw, kAscii, false, L"\u0141", "41", nullptr},
      {kRaw, kHex, false, L"", "", nullptr},
      {kRaw, kDec, false, L"  ", "", nullptr},
      {kTelnet, kAscii, false, L"", "", nullptr},
      {kRaw, kHex, false, L"1 2", nullptr, &kBadHex},
      {kRaw, kHex, false, L"123", nullptr, &kBadHex},
      {kRaw, kHex, false, L"0x12", nullptr, &kBadHex},
      {kRaw, kHex, false, L"12,34", nullptr, &kBadHex},
      {kRaw, kHex, false, L"12\t34", nullptr, &kBadHex},
      {kTelnet, kDec, false, L"12", nullptr, &kBadDec},
      {kRaw, kDec, false, L"300", nullptr, &kBadDec},
      {kRaw, kDec, false, L"1 23", nullptr, &kBadDec},
      {kRaw, kDec, false, L"25a", nullptr, &kBadDec},
  };
  // One connection; the protocol selection is read afresh by every Send.
  Device device({"--terminal-mode", "echo"});
  ConnectOk(device, kRaw);
  auto& lineFeed = Get<wxCheckBox>("ID_CHECKBOX2");
  for (const auto& c : cases) {
    SCOPED_TRACE(wxString(c.text) + (c.protocol == kTelnet ? " (Telnet)" : " (RAW)"));
    SelectComboItem("ID_COMBOBOX1", c.protocol);
    const size_t before = device.received().size();
    modals.clear();

    SelectComboItem("ID_COMBOBOX2", kAscii);
    lineFeed.SetValue(c.line_feed);  // ticked in ASCII; stays ticked in HEX and DEC
    Send(c.text, c.format);
    // A marker after it shows where the Send's bytes end.
    Send("EE", kHex);
    ASSERT_TRUE(PumpUntil([&] { return device.received().size() > before && device.received().back() == 0xEE; }, 5s))
        << device.output();
    const Bytes got = device.received();
    const Bytes sent(got.begin() + before, got.end() - 1);

    if (c.wire) {
      EXPECT_EQ(sent, hex(c.wire));
      EXPECT_TRUE(modals.seen().empty());
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(Messages(), std::vector<wxString>{*c.message});
    }
  }
}

TEST_F(TerminalPage, ClearTheLogBeforeSendAlsoWhenTheDataIsInvalid) {
  Device device({"--terminal-mode", "echo"});
  ConnectOk(device, kRaw);
  Get<wxCheckBox>("ID_CHECKBOX1").SetValue(true);
  Send("1", kHex);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(Messages(), std::vector<wxString>{kBadHex});

  Send("42", kHex);
  EXPECT_TRUE(LogEndsWith("42 "));
  EXPECT_EQ(LogText(), "42 ") << "cleared before the echo came back";
}

// An empty Send under a VMPC protocol is an empty frame; without a VMPC
// Connect so far there is no key, and Send says so instead of sending.
TEST_F(TerminalPage, VmpcEmptyFramesAndSendWithoutAKey) {
  Device niv({"--terminal-mode", "niv"});
  ConnectOk(niv, kNiv);
  Send("", kHex);
  EXPECT_TRUE(DeviceGot(niv, 2));
  EXPECT_EQ(niv.received(), hex("00 00"));
  Click("ID_BUTTON8");

  Device ksa({"--terminal-mode", "ksa"});
  ConnectOk(ksa, kKsa);
  Send("", kDec);
  EXPECT_TRUE(DeviceGot(ksa, 18));
  const Bytes frame = ksa.received();
  ASSERT_EQ(frame.size(), 18u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 2), hex("01 00"));
  EXPECT_TRUE(modals.seen().empty());
}

// Each test has a window of its own, so no VMPC Connect has chosen a
// protocol object here yet.
TEST_F(TerminalPage, VmpcSelectedBeforeAnyVmpcConnect) {
  Device device({"--terminal-mode", "echo"});
  ConnectOk(device, kRaw);
  SelectComboItem("ID_COMBOBOX1", kKsa3);
  Send("41", kHex);
  const std::vector<wxString> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].StartsWith("No key has been taken")) << messages[0];
  qde::gui::Pump();
  EXPECT_TRUE(device.received().empty());
}

}  // namespace
