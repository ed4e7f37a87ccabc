// qdefind's own pieces without a network: the command line, the escaping of
// text from devices, and the table's columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/listing.h"
#include "find/options.h"
#include "find/terminal_text.h"

namespace qde::find {
namespace {

using namespace std::chrono_literals;

// Tests qdefind's command-line parsing, its escaping of device text for a terminal, and its table
// output, all without a network. Parse turns a list of strings into a C-style argv: it puts the
// program name first and a null pointer last, then passes it to parse_command_line. Each test
// lists only the arguments after the program name. Most tests are tables of cases, and each
// failure message carries the case's input so the failing row can be found.
ParsedCommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "qdefind");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(args.size()), argv.data());
}

// Each case must end in kBadUsage, and its error must contain the given fragment as a substring,
// so any other wording in the message may change without breaking the test.
TEST(CommandLine, RefusesWhatCannotBeMeant) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // a part of the one-line message
  } cases[] = {
      {{"--wait=0"}, "--wait wants seconds above 0"},
      {{"--wait=0.0001"}, "--wait wants"},  // rounds to no wait at all
      {{"--wait=nan"}, "--wait wants"},
      {{"--wait=601"}, "--wait wants"},
      {{"--wait=1s"}, "--wait wants"},
      {{"--wait"}, "--wait wants a value"},
      {{"--wait-for=-1", "--ip=10.0.0.1"}, "--wait-for wants"},
      {{"--wait-for=5"}, "--wait-for needs --mac or --ip"},
      {{"--mac=00:1a:b6:00:00"}, "--mac wants six hexadecimal bytes"},
      {{"--ip=10.0.0"}, "--ip wants an IPv4 address"},
      {{"--ip=ten.0.0.1"}, "--ip wants"},
      {{"--interface="}, "--interface wants an interface name"},
      {{"--no-query", "--no-ssdp"}, "nothing to search"},
      {{"--no-query", "--interface=eth0"}, "--no-query skips it"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"eth0"}, "unexpected argument 'eth0'"},
  };
  // The failure output names only the case's first argument, so two cases that start with the same
  // argument can only be told apart by the error text that follows it.
  for (const Case& c : cases) {
    const ParsedCommandLine p = Parse(c.args);
    EXPECT_EQ(p.command, Command::kBadUsage) << c.args[0];
    EXPECT_NE(p.error.find(c.error), std::string::npos) << c.args[0] << ": " << p.error;
  }
}

// With no arguments the parser searches by both query and SSDP, JSON is off, and no wait, target
// MAC or IP is set.
TEST(CommandLine, ReadsEveryOption) {
  ParsedCommandLine p = Parse({});
  EXPECT_EQ(p.command, Command::kSearch);
  EXPECT_TRUE(p.options.query && p.options.ssdp && !p.options.json);
  EXPECT_FALSE(p.options.wait || p.options.wait_for || p.options.mac || p.options.ip);

  // Repeated --interface values are kept in order, --wait=0.5 becomes 500 ms, and the MAC may mix
  // '-', '.' and ':' separators with hex in either case; --no-ssdp leaves query on.
  p = Parse({"--json", "--interface=eth0", "--interface=wlan0", "--wait=0.5", "--no-ssdp",
             "--mac=00-1A-b6.00:00:07", "--ip=10.9.0.2", "--wait-for=90"});
  ASSERT_EQ(p.command, Command::kSearch) << p.error;
  EXPECT_TRUE(p.options.json);
  EXPECT_EQ(p.options.interfaces, (std::vector<std::string>{"eth0", "wlan0"}));
  EXPECT_EQ(p.options.wait, 500ms);
  EXPECT_FALSE(p.options.ssdp);
  EXPECT_TRUE(p.options.query);
  EXPECT_EQ(p.options.mac, (net::Mac{0x00, 0x1a, 0xb6, 0x00, 0x00, 0x07}));
  EXPECT_EQ(p.options.ip, (net::Ipv4{10, 9, 0, 2}));
  EXPECT_EQ(p.options.wait_for, 90s);

  EXPECT_EQ(Parse({"--no-query"}).options.query, false);
  EXPECT_EQ(Parse({"-h"}).command, Command::kHelp);
  // Help is returned even when an unknown option follows, so --help wins over later bad arguments.
  EXPECT_EQ(Parse({"--help", "--bogus"}).command, Command::kHelp);
  EXPECT_EQ(Parse({"-V"}).command, Command::kVersion);
  EXPECT_EQ(Parse({"--version"}).command, Command::kVersion);
}

TEST(TerminalText, EscapesWhatATerminalWouldObey) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Boiler room", "Boiler room"},
      {"S\xc3\xbc" "d \xe6\x9d\xb1", "S\xc3\xbc" "d \xe6\x9d\xb1"},  // UTF-8 letters pass
      {"a\x1b[2Jb", "a\\x1b[2Jb"},                                  // would clear the screen
      {"one\ttwo\r\nthree", "one\\ttwo\\r\\nthree"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},                            // so an escape cannot be forged
      {"\xc2\x9b" "31m", "\\u009b31m"},                             // C1 control sequence introducer
      {"abc\xe2\x80\xae" "fed", "abc\\u202efed"},                   // right-to-left override
      {"\xff\xfe", "\\xff\\xfe"},                                   // not UTF-8
      {"\xc0\xaf", "\\xc0\\xaf"},                                   // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                          // a surrogate
      {"cut\xe2\x82", "cut\\xe2\\x82"},                             // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(escape_for_terminal(c.in), c.out) << c.out;
}

// Widths count characters, not bytes: "Süd" is four bytes but pads as three, and the escaped
// "a\x1b" is five characters wide, so NAME is 5 + 2 = 7 columns.
TEST(Listing, ColumnsAlignByCharactersAndAddressesSortAsNumbers) {
  using discovery::FoundBy;
  std::vector<discovery::FoundDevice> devices = {
      {{"S\xc3\xbc" "d", "10.9.0.10", "02:00:00:00:00:0a", "258"}, FoundBy::kQuery, 1, 0},
      {{"a\x1b", "10.9.0.9", "02:00:00:00:00:09", "1.02"}, FoundBy::kSsdp, {}, {}},
      {{"", "host.example", "0A:1B:2C:3D:4E:5F", "7"}, FoundBy::kSsdp, {}, {}},
  };
  sort_by_address(devices);
  EXPECT_EQ(format_table(devices),
            "NAME   IP            MAC                FIRMWARE  FOUND\n"
            "a\\x1b  10.9.0.9      02:00:00:00:00:09  1.02      ssdp\n"
            "S\xc3\xbc" "d    10.9.0.10     02:00:00:00:00:0a  258       query\n"
            "       host.example  0A:1B:2C:3D:4E:5F  7         ssdp\n");
}

}  // namespace
}  // namespace qde::find
