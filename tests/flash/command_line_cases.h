/*
 * Holds the exact banner and usage texts and the table of command-line cases that a test runs
 * against qdeflash. Each case compares standard output and standard error byte for byte, or
 * standard error by substring where err_contains is set. Any change to qdeflash's banner, help or
 * error wording has to be made here as well. Because every case ends before a socket is opened,
 * none needs a network namespace or a device.
 */
#pragma once
// qdeflash's command-line cases: arguments in, standard output, standard
// error and exit status out. Every case ends before any socket is opened.
// Shared by the Linux test and the Windows build's test under Wine.
#include <string>
#include <vector>

namespace qde::testing {

// Printed alone for -V and --version, and ahead of the usage text when there are no arguments or
// the option parser itself rejects something.
inline const std::string kBanner =
    "QD-ETH Flash Utility (Version: 100)\n"
    "\n"
    "Copyright (c) 2026 the QD-ETH developers. MIT License.\n"
    "\n";

// Printed alone for -h and --help, and also after qdeflash's own address, file and value errors.
// The exit statuses it lists are the ones the end-to-end tests expect, such as 5, 6 and 7.
inline const std::string kUsage =
    "usage: qdeflash [options] file\n"
    "\n"
    "Example: qdeflash -i 192.168.0.133 -m 11.22.33.44.55.66 file\n"
    "\n"
    "Required options:\n"
    "  -i addr, --ip=addr     IP address of remote device to program,\n"
    "                         in dotted-decimal notation\n"
    "                         (e.g. 192.168.0.133)\n"
    "  -m addr, --mac=addr    MAC address of remote device to program,\n"
    "                         specified as a series of hexadecimal numbers\n"
    "                         delimited with '-', ':', or '.'.\n"
    "                         (e.g. 11.22.33.44.55.66)\n"
    "  file                   firmware file to be downloaded to the remote device.\n"
    "                         (e.g. firmware.qdf)\n"
    "\n"
    "For scripts:\n"
    "  -t s, --timeout=s      give up after s seconds (1 to 86400) without an\n"
    "                         answer from the device, or without progress\n"
    "                         (exit status 5); without it, wait for ever\n"
    "  -I name, --interface=name\n"
    "                         send the magic packet and the BOOTP reply through\n"
    "                         this interface, and serve from its address\n"
    "  -L, --list-interfaces  list the IPv4 interfaces, then exit\n"
    "      --json             report each event as a JSON object on one line\n"
    "\n"
    "Several devices in one run, instead of -i and -m:\n"
    "      --device=mac,ip    a device to program (repeatable)\n"
    "      --devices=list     the devices listed in this file, one per line:\n"
    "                         mac ip [file], '#' starts a comment; a line's file\n"
    "                         is served instead of the file operand\n"
    "\n"
    "After the update:\n"
    "      --verify           wait (within --timeout, else 60 s) until each device\n"
    "                         answers the device query, and show its version\n"
    "      --expect-version=n fail unless that version is n (implies --verify)\n"
    "\n"
    "Miscellaneous:\n"
    "  -V, --version          display program version information, then exit\n"
    "  -h, --help             display this help text, then exit\n"
    "\n"
    "Exit status: 0 delivered; 1 file, interface or address trouble; 2 interrupted,\n"
    "or UDP port 67 taken; 3 UDP port 69 taken; 4 no socket for the magic packet\n"
    "(or the query); 5 no answer or no progress within --timeout; 6 no answer after\n"
    "the update; 7 another firmware version; with several devices, the status of\n"
    "the first one in the list that failed; below 0 a command-line error.\n"
    "\n"
    "Support Information:\n"
    "Report any bugs to <qdeth-support@example.org>\n"
    "\n";

// One case: the status compares the program's return value, so -302 shows up at the process as 210
// and -312 as 200.
struct CommandLineCase {
  const char* what;
  // Only the arguments after the program name; the test supplies the program path.
  std::vector<std::string> args;
  // Empty wherever nothing may reach standard output.
  std::string out;
  std::string err;  // exact, unless err_contains
  int status;       // as the program returns it; the process shows its low 8 bits
  // When set, err only has to contain the text. The option parser's own messages get this, since
  // it may add a program-name prefix of its own.
  bool err_contains = false;
  const char* err_windows = nullptr;  // the parser's own wording there, when it differs
};

// Status by error: -302 bad IP, -289 bad MAC, -347 no MAC, -357 no IP, -325 no file, -331 too many
// operands, and -312 any other option or value error. Messages from the option parser come after
// the banner and usage, while qdeflash's own come after the usage alone. An all-zero address
// counts as absent. A missing file is reported before a zero MAC, and an IP error is reported as
// soon as -i is read, before the parser reaches a later bad option.
inline std::vector<CommandLineCase> command_line_cases() {
  // The number in "Error Processing IP n" counts the good fields before the bad one: "192.168.0"
  // gives 3, "10.x.1.1" 1, and "10.9.0x.2" 2. A MAC field above ff gives 0. With --json, the error
  // goes out as one event on standard output instead of the usage, and a parser error carries the
  // general message "Option not accepted". Abbreviated long options such as --vers are accepted,
  // and --help wins over everything after it.
  return {
      {"no arguments", {}, kBanner + kUsage, "", 0},
      {"--version", {"--version"}, kBanner, "", 0},
      {"--help", {"--help"}, kUsage, "", 0},
      {"--help first wins", {"--help", "--version", "-i", "x"}, kUsage, "", 0},
      {"abbreviated --vers", {"--vers"}, kBanner, "", 0},
      {"short IP", {"-i", "192.168.0", "-m", "11:22:33:44:55:66", "f"}, kUsage, "Error Processing IP 3\n", -302},
      {"--ip= with a bad field", {"--ip=10.x.1.1", "f"}, kUsage, "Error Processing IP 1\n", -302},
      {"bad MAC field", {"-i", "1.2.3.4", "-m", "11:22:zz:44:55:66", "f"}, kUsage, "Error Processing MAC 2\n", -289},
      {"five MAC fields", {"--mac", "1-2-3-4-5", "f"}, kUsage, "Error Processing MAC 5\n", -289},
      {"zero MAC", {"-i", "1.2.3.4", "-m", "00-00-00-00-00-00", "f"}, kUsage, "No MAC Address Specified\n", -347},
      {"no MAC", {"-i", "1.2.3.4", "f"}, kUsage, "No MAC Address Specified\n", -347},
      {"zero IP", {"-i", "0.0.0.0", "-m", "1:2:3:4:5:6", "f"}, kUsage, "No IP Address Specified\n", -357},
      {"no IP", {"-m", "1:2:3:4:5:6", "f"}, kUsage, "No IP Address Specified\n", -357},
      {"file before the MAC test", {"-i", "1.2.3.4", "-m", "0:0:0:0:0:0"}, kUsage, "No File Name Specified\n", -325},
      {"two operands", {"a", "-i", "1.2.3.4", "b", "-m", "1:2:3:4:5:6"}, kUsage,
       "Too Many Command Line Options\n", -331},
      {"unknown long option", {"--bogus", "f"}, kBanner + kUsage, "unrecognized option '--bogus'", -312, true,
       "unknown option -- bogus"},
      {"unknown short option", {"-x", "f"}, kBanner + kUsage, "invalid option -- 'x'", -312, true, "unknown option -- x"},
      {"missing argument", {"f", "-i"}, kBanner + kUsage, "option requires an argument -- 'i'", -312, true,
       "option requires an argument -- i"},
      {"IP error before a later bad option", {"-i", "1", "--bogus"}, kUsage, "Error Processing IP 1\n", -302},
      {"-h", {"-h"}, kUsage, "", 0},
      {"-V", {"-V"}, kBanner, "", 0},
      // Strict addresses: the count is of the good fields before the bad one.
      {"IP field above 255", {"-i", "10.9.0.258", "-m", "1:2:3:4:5:6", "f"}, kUsage, "Error Processing IP 3\n",
       -302},
      {"IP with a fifth field", {"-i", "192.168.0.133.7", "-m", "1:2:3:4:5:6", "f"}, kUsage,
       "Error Processing IP 4\n", -302},
      {"IP field with a letter after its digits", {"-i", "10.9.0x.2", "-m", "1:2:3:4:5:6", "f"}, kUsage,
       "Error Processing IP 2\n", -302},
      {"MAC field above ff", {"-i", "1.2.3.4", "-m", "100:1a:b6:00:00:01", "f"}, kUsage, "Error Processing MAC 0\n",
       -289},
      {"MAC with a seventh field", {"-i", "1.2.3.4", "-m", "11:22:33:44:55:66:77", "f"}, kUsage,
       "Error Processing MAC 6\n", -289},
      {"blanks around an address are fine", {"-i", " 1.2.3.4 ", "-m", "1:2:3:4:5:6"}, kUsage,
       "No File Name Specified\n", -325},
      // The time limit.
      {"zero seconds", {"-t", "0", "-i", "1.2.3.4", "-m", "1:2:3:4:5:6", "f"}, kUsage,
       "Error Processing Timeout: whole seconds from 1 to 86400, not '0'\n", -312},
      {"seconds not a number", {"--timeout=2s", "f"}, kUsage,
       "Error Processing Timeout: whole seconds from 1 to 86400, not '2s'\n", -312},
      {"more than a day", {"--timeout", "86401", "f"}, kUsage,
       "Error Processing Timeout: whole seconds from 1 to 86400, not '86401'\n", -312},
      {"-t without seconds", {"f", "-t"}, kBanner + kUsage, "option requires an argument -- 't'", -312, true,
       "option requires an argument -- t"},
      {"--interface without a name", {"f", "--interface"}, kBanner + kUsage,
       "option '--interface' requires an argument", -312, true, "option requires an argument -- interface"},
      // Several devices: the list's options, refused before anything is read or sent.
      {"--device without its IP", {"--device=00:1a:b6:00:00:01", "f"}, kUsage,
       "Error Processing --device wants MAC,IP, not '00:1a:b6:00:00:01'\n", -312},
      {"--device with an IP field above 255", {"--device=1:2:3:4:5:6,10.9.0.256", "f"}, kUsage,
       "Error Processing --device=1:2:3:4:5:6,10.9.0.256: bad IP address '10.9.0.256'\n", -312},
      {"--device with a zero MAC", {"--device=0:0:0:0:0:0,10.9.0.2", "f"}, kUsage,
       "Error Processing --device=0:0:0:0:0:0,10.9.0.2: bad MAC address '0:0:0:0:0:0'\n", -312},
      {"-i and --device together", {"-i", "1.2.3.4", "--device=1:2:3:4:5:6,1.2.3.5", "f"}, kUsage,
       "-i and -m name one device, --device and --devices a list: give one or the other\n", -312},
      {"--device without a file", {"--device=1:2:3:4:5:6,1.2.3.5"}, kUsage, "No File Name Specified\n", -325},
      {"--devices and two files", {"--devices=list.txt", "a", "b"}, kUsage, "Too Many Command Line Options\n", -331},
      {"--expect-version not a whole number", {"--expect-version=1.2", "f"}, kUsage,
       "Error Processing Expected Version: a whole number, not '1.2'\n", -312},
      {"--expect-version beyond 32 bits", {"--expect-version=2147483648", "f"}, kUsage,
       "Error Processing Expected Version: a whole number, not '2147483648'\n", -312},
      // --json reports the outcome as an event wherever it stands; help and version stay text.
      {"--json and a bad IP", {"--json", "-i", "1.2.3", "-m", "1:2:3:4:5:6", "f"},
       "{\"event\":\"error\",\"status\":-302,\"message\":\"Error Processing IP 3\"}\n", "Error Processing IP 3\n",
       -302},
      {"--json after the error", {"-m", "1:2:3:4:5:6", "f", "--json"},
       "{\"event\":\"error\",\"status\":-357,\"message\":\"No IP Address Specified\"}\n",
       "No IP Address Specified\n", -357},
      {"--json and an unknown option", {"-x", "--json", "f"},
       "{\"event\":\"error\",\"status\":-312,\"message\":\"Option not accepted\"}\n", "invalid option -- 'x'", -312,
       true, "unknown option -- x"},
      {"--json and --help", {"--json", "--help"}, kUsage, "", 0},
  };
}

}  // namespace qde::testing
