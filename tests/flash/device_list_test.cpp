// The devices of a batch as the user writes them: the devices file's lines
// and the checks on the whole list.
#include <gtest/gtest.h>

#include "core/flash/device_list.h"

namespace qde::flash {
namespace {

// Renders an entry as "MAC IP [image] origin", so an entry with no image shows "[]" and its origin
// reads as the name passed to parse_device_file, a colon and the line number, e.g. "f:3".
std::string text(const DeviceEntry& d) {
  return net::to_string(d.mac) + " " + net::to_string(d.ip) + " [" + d.image + "] " + d.origin;
}

// Each case parses one file text and compares the entries kept and the error lines. A bad line
// adds an error and is dropped, and the lines after it are still read.
TEST(DeviceList, FileLines) {
  struct {
    const char* what;
    std::string file;
    std::vector<std::string> devices;
    std::vector<std::string> errors;
  } cases[] = {
      {"blanks, tabs, a CR before the line end, comments", "# rack\n\n  1:2:3:4:5:6\t10.0.0.1 \r\n0-1a-b6-0-0-2 10.0.0.2 b.qdf # new board\n",
       {"01:02:03:04:05:06 10.0.0.1 [] f:3", "00:1a:b6:00:00:02 10.0.0.2 [b.qdf] f:4"}, {}},
      {"a '#' inside a field is part of it", "1:2:3:4:5:6 10.0.0.1 image#2.qdf\n",
       {"01:02:03:04:05:06 10.0.0.1 [image#2.qdf] f:1"}, {}},
      {"no line end after the last line", "1:2:3:4:5:6 10.0.0.1", {"01:02:03:04:05:06 10.0.0.1 [] f:1"}, {}},
      {"addresses as strict as -m and -i", "1:2:3:4:5:6:7 10.0.0.1\n1:2:3:4:5:6 10.0.0\n1:2:3:4:5:6 10.0.0.1x\n",
       {},
       {"f:1: bad MAC address '1:2:3:4:5:6:7'", "f:2: bad IP address '10.0.0'", "f:3: bad IP address '10.0.0.1x'"}},
      {"all-zero addresses name no device", "0:0:0:0:0:0 10.0.0.1\n1:2:3:4:5:6 0.0.0.0\n", {},
       {"f:1: bad MAC address '0:0:0:0:0:0'", "f:2: bad IP address '0.0.0.0'"}},
      {"the bad lines are skipped, the good ones kept", "1:2:3:4:5:6,10.0.0.1\n1:2:3:4:5:7 10.0.0.2\n",
       {"01:02:03:04:05:07 10.0.0.2 [] f:2"}, {"f:1: wants MAC IP [image], not 1 field"}},
  };
  for (const auto& c : cases) {
    std::vector<DeviceEntry> entries;
    std::vector<std::string> errors;
    // "f" is the file name used in every origin and error prefix. Entries and errors are appended
    // to the vectors passed in.
    parse_device_file(c.file, "f", &entries, &errors);
    std::vector<std::string> devices;
    for (const auto& e : entries) devices.push_back(text(e));
    EXPECT_EQ(devices, c.devices) << c.what;
    EXPECT_EQ(errors, c.errors) << c.what;
  }
}

// The --device entry is first in the list, so both clashes in the file are reported against it.
// The third file line has its own MAC and IP and gives no error.
TEST(DeviceList, NoAddressServesTwoDevices) {
  std::string error;
  const auto option = parse_device_option("1:2:3:4:5:6,10.0.0.3", &error);
  ASSERT_TRUE(option) << error;
  std::vector<DeviceEntry> entries{*option};
  std::vector<std::string> errors;
  parse_device_file("1:2:3:4:5:7 10.0.0.3\n1:2:3:4:5:6 10.0.0.4\n1:2:3:4:5:8 10.0.0.5\n", "f", &entries, &errors);
  check_device_list(entries, &errors);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "f:1: IP address 10.0.0.3 is taken by --device=1:2:3:4:5:6,10.0.0.3",
                        "f:2: MAC address 01:02:03:04:05:06 is taken by --device=1:2:3:4:5:6,10.0.0.3"}));

  errors.clear();
  // An empty list gives exactly one error and no other check.
  check_device_list({}, &errors);
  EXPECT_EQ(errors, std::vector<std::string>{"No device listed"});

  // Beyond the most a run serves, the list is refused as a whole.
  std::string many;
  // The loop runs kMostDevices + 1 times, 257 lines by the expected message. The lines are
  // identical, yet only the count is reported, since the list is refused as a whole.
  for (std::size_t i = 0; i <= kMostDevices; ++i) many += "2:0:0:0:0:1 10.0.0.1\n";
  entries.clear();
  errors.clear();
  parse_device_file(many, "f", &entries, &errors);
  check_device_list(entries, &errors);
  EXPECT_EQ(errors, std::vector<std::string>{"257 devices listed, at most 256 are served in one run"});
}

}  // namespace
}  // namespace qde::flash
