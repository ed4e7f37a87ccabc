// qdeflash serving several qdesim boot loaders at once, all on one switch:
// a run with a devices file, the verification after the update, and a list
// that is refused before anything is sent.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/flash/flash_fixture.h"

namespace {

using namespace qde::testing::flash;
using qde::testing::Child;
using qde::testing::NetNs;
using Json = nlohmann::json;

// mac() and ip() build their last part from i + 1 as one appended number, so the names below stay
// well-formed only for up to 9 devices.
constexpr int kDevices = 4;

class BatchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QDE_REQUIRE_NETNS();
    lan_ = std::make_unique<NetNs>("lan");
    host_ = std::make_unique<NetNs>("bh");
    switch_ = std::make_unique<qde::testing::Bridge>(*lan_);
    ASSERT_TRUE(switch_->join(*host_, "10.9.0.1/24"));
    for (int i = 0; i < kDevices; ++i) {
      devices_.push_back(std::make_unique<NetNs>("bd" + std::to_string(i)));
      ASSERT_TRUE(switch_->join(*devices_.back(), ip(i) + "/24"));
    }
    char dir[] = "/tmp/qdeflash-batch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  // The simulators are cleared first so their processes end before their output files are removed;
  // the namespaces go with the members afterwards.
  void TearDown() override {
    sims_.clear();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // For i = 0 this gives 00:1a:b6:00:00:01, and ip(0) gives 10.9.0.11.
  static std::string mac(int i) { return "00:1a:b6:00:00:0" + std::to_string(i + 1); }
  static std::string ip(int i) { return "10.9.0.1" + std::to_string(i + 1); }

  // Starts a qdesim boot loader inside device i's namespace that writes what it receives to
  // received_path(i). It waits for the line saying it awaits the magic packet, so qdeflash never
  // sends before the device listens. A start failure is an EXPECT, so the test goes on and fails
  // later on the contents.
  Child& start_sim(int i, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{QDESIM_PATH, "--role", "bootloader", "--mac", mac(i), "--ip", ip(i),
                                  "--output", received_path(i), "--timeout", "20"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    sims_.push_back(std::make_unique<Child>(argv, devices_[i]->name()));
    EXPECT_TRUE(sims_.back()->wait_for_output("waiting for the magic packet", 5s)) << sims_.back()->err();
    return *sims_.back();
  }
  std::string received_path(int i) const { return dir_ + "/received-" + std::to_string(i) + ".bin"; }
  Bytes received(int i) const {
    std::ifstream in(received_path(i), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the full path, so a written file can be passed straight to qdeflash as an operand or a
  // --devices list.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string write(const std::string& name, const Bytes& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
  }
  // qdeflash runs in the host namespace and is given at most 30 s to end on its own.
  qde::testing::RunResult flash(std::vector<std::string> args) {
    args.insert(args.begin(), QDEFLASH_PATH);
    return qde::testing::run_to_end(args, 30s, host_->name());
  }

  std::unique_ptr<NetNs> lan_, host_;
  std::unique_ptr<qde::testing::Bridge> switch_;
  std::vector<std::unique_ptr<NetNs>> devices_;
  std::vector<std::unique_ptr<Child>> sims_;
  std::string dir_;
};

// The summary row of a device: the line of standard output that starts with its MAC and holds more than progress.
std::string summary_row(const std::string& out, const std::string& mac) {
  std::istringstream lines(out);
  std::string line, row;
  while (std::getline(lines, line))
    if (line.rfind(mac + "  ", 0) == 0) row = line;
  return row;
}

// The list file mixes blanks, a tab, CR LF, comment lines, a blank line and a trailing comment.
// Devices 1 and 2 name image_b on their lines, and 0 and 3 fall back to the image_a operand.
// Device 2 ignores every magic packet, so the only failure is its status 5.
TEST_F(BatchE2E, FourDevicesTwoImagesOneRunAndOnlyTheSilentOneFails) {
  const Bytes a = random_bytes(20000, 1), b = random_bytes(7000, 2);
  const std::string image_a = write("a.qdf", a);
  const std::string image_b = write("b.qdf", b);
  start_sim(0);
  start_sim(1, {"--drop-data", "3", "--drop-ack", "5"});  // lossy: two repeats
  start_sim(2, {"--ignore-magic", "1000"});              // never wakes
  start_sim(3);
  const std::string list = write("rack.txt", "# rack 1, slots 1 to 4\n" + mac(0) + " " + ip(0) + "\n" + mac(1) +
                                                 "   " + ip(1) + "  " + image_b + "  # the lossy one\n\n" + mac(2) +
                                                 " " + ip(2) + " " + image_b + "\n" + mac(3) + "\t" + ip(3) + "\r\n");
  const auto r = flash({"--timeout=2", "--devices=" + list, image_a});

  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(received(0) == a);
  EXPECT_TRUE(received(1) == b);
  EXPECT_TRUE(received(3) == a);
  // Standard error holds exactly one line, for the silent device, prefixed by its MAC.
  EXPECT_EQ(r.err, mac(2) + " No answer from the device " + mac(2) + " after 2 s\n");
  // Each progress line names its device; each device starts at 0 and the served ones reach 100.
  EXPECT_EQ(r.out.rfind("QD-ETH Flash Utility Version: 100\n" + mac(0) + " Complete: 0\n" + mac(1) +
                            " Complete: 0\n" + mac(2) + " Complete: 0\n" + mac(3) + " Complete: 0\n",
                        0),
            0u)
      << r.out;
  for (int i : {0, 1, 3}) EXPECT_NE(r.out.find(mac(i) + " Complete: 100\n"), std::string::npos) << r.out;
  // The silent device never gets past 0: no line of it starts at 1, such as 1, 10 or 100.
  EXPECT_EQ(r.out.find(mac(2) + " Complete: 1"), std::string::npos) << r.out;
  // The summary: a heading, then one row per device in the list's order.
  const auto heading = r.out.find("\nMAC  ");
  ASSERT_NE(heading, std::string::npos) << r.out;
  const std::string table = r.out.substr(heading + 1);
  EXPECT_LT(table.find(mac(0)), table.find(mac(1)));
  EXPECT_LT(table.find(mac(2)), table.find(mac(3)));
  EXPECT_NE(summary_row(r.out, mac(0)).find(ip(0) + "  " + image_a + "  20000  "), std::string::npos) << table;
  EXPECT_NE(summary_row(r.out, mac(1)).find(" 7000  "), std::string::npos) << table;
  // Cutting each row at the column where "RESULT" stands in the heading leaves just the result
  // text, which holds only while the table's columns are aligned.
  for (int i : {0, 1, 3}) EXPECT_EQ(summary_row(r.out, mac(i)).substr(table.find("RESULT")), "delivered") << table;
  // The failed device's bytes column shows 0, padded to the column's width.
  EXPECT_NE(summary_row(r.out, mac(2)).find("      0  "), std::string::npos) << table;
  EXPECT_EQ(summary_row(r.out, mac(2)).substr(table.find("RESULT")),
            "failed (5): No answer from the device " + mac(2) + " after 2 s")
      << table;
}

// Listens in device 0's namespace on UDP ports 9 and 68 to prove that nothing at all reaches a
// device when the list is refused.
TEST_F(BatchE2E, ABadListIsRefusedLineByLineBeforeAnythingIsSent) {
  Overhear device_side(*devices_[0], {9, 68});
  ASSERT_TRUE(device_side.listening(2));
  const std::string list = write("list.txt", mac(0) + " " + ip(0) + "\n" +       // good
                                                 mac(1) + " 10.9.0.300\n" +     // 2: field above 255
                                                 mac(0) + " " + ip(2) + "\n" +  // 3: a MAC taken
                                                 "justone # and a comment\n" +  // 4: one field
                                                 "\n# 6 is a comment\n" + mac(3) + " " + ip(0) + " x y\n");
  const auto r = flash({"--devices", list, write("a.qdf", Bytes(100))});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, list + ":2: bad IP address '10.9.0.300'\n" +                  //
                       list + ":4: wants MAC IP [image], not 1 field\n" +        //
                       list + ":7: wants MAC IP [image], not 4 fields\n" +       //
                       list + ":3: MAC address " + mac(0) + " is taken by " + list + ":1\n");
  // Gives any datagram sent despite the refusal time to arrive before counting.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(device_side.datagrams(), 0);
}

// Device 1 ignores its magic packets, so at the interrupt it is still being woken while device 0
// is done. The run must exit with 2, keep device 0 as delivered, and show device 1 as interrupted
// with a dash for its bytes.
TEST_F(BatchE2E, InterruptStopsEveryDeviceAndTheSummarySaysWhere) {
  start_sim(0);
  // The second device sleeps through its magic packets: at the interrupt it is still being woken.
  start_sim(1, {"--ignore-magic", "1000"});
  Child flasher({QDEFLASH_PATH, "--device=" + mac(0) + "," + ip(0), "--device=" + mac(1) + "," + ip(1),
                 write("a.qdf", Bytes(100))},
                host_->name());
  // Waits for device 0 to reach 100 before the interrupt, so its row is fixed as delivered.
  ASSERT_TRUE(flasher.wait_for_output(mac(0) + " Complete: 100\n", 5s)) << flasher.out();
  flasher.send_signal(SIGINT);
  ASSERT_TRUE(flasher.wait(5s));
  EXPECT_EQ(flasher.exit_code(), 2);
  const std::string out = flasher.out();
  EXPECT_NE(out.find("Abort Received 2... cleaning up\n"), std::string::npos) << out;
  EXPECT_NE(summary_row(out, mac(0)).find("delivered"), std::string::npos) << out;
  EXPECT_NE(summary_row(out, mac(1)).find(" -  interrupted"), std::string::npos) << out;
}

// Device 0 comes back with the expected version 300 and a name, device 1 with 258 (status 7), and
// device 2 never answers (status 6). All three still receive the whole image, since verification
// only starts after delivery.
TEST_F(BatchE2E, VerificationReportsEachDevicesAnswer) {
  const Bytes image = random_bytes(3000, 3);
  const std::string path = write("a.qdf", image);
  start_sim(0, {"--name", "Boiler room", "--reboot", "300"});
  start_sim(1, {"--reboot", "258"});
  start_sim(2, {"--reboot", "silent"});
  const auto r = flash({"--json", "--expect-version=300", "--timeout=3", "--device=" + mac(0) + "," + ip(0),
                        "--device=" + mac(1) + "," + ip(1), "--device=" + mac(2) + "," + ip(2), path});
  EXPECT_EQ(r.exit_code, 7) << r.err;  // the first failure in the list's order, not the last
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(received(i) == image) << i;
  const std::string not_back = mac(2) + " did not answer after the update (no answer to the device query from " +
                               ip(2) + " within 3 s)";
  const std::string other = mac(1) + " answered after the update with firmware version 258, not 300";
  EXPECT_EQ(r.err, other + "\n" + not_back + "\n");

  const auto events = json_lines(r.out);
  ASSERT_FALSE(events.empty());
  std::vector<Json> ends;
  for (const auto& e : events) {
    // The summary is the only event without a "mac" field.
    if (e["event"] == "summary") continue;
    EXPECT_TRUE(e.contains("mac")) << e.dump();  // every event about a device names it
    if (e["event"] == "verified" || e["event"] == "error") ends.push_back(e);
  }
  // The devices answer in any order.
  std::sort(ends.begin(), ends.end(), [](const Json& a, const Json& b) { return a["mac"] < b["mac"]; });
  EXPECT_EQ(ends, (std::vector<Json>{
                      {{"event", "verified"}, {"mac", mac(0)}, {"version", 300}, {"title", "Boiler room"}},
                      {{"event", "error"}, {"mac", mac(1)}, {"status", 7}, {"message", other}},
                      {{"event", "error"}, {"mac", mac(2)}, {"status", 6}, {"message", not_back}}}));
  // The summary is the last event, and its devices array follows the list's order. Device 2 shows
  // status 6 together with the full 3000 bytes, because its image was delivered before it failed
  // to answer.
  const Json& summary = events.back();
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["status"], 7);
  ASSERT_EQ(summary["devices"].size(), 3u);
  EXPECT_EQ(summary["devices"][0]["result"], "verified");
  EXPECT_EQ(summary["devices"][1]["result"], "failed");
  EXPECT_EQ(summary["devices"][2]["status"], 6);
  EXPECT_EQ(summary["devices"][2]["bytes"], 3000);

  // One device, as the manager runs it, plus --verify: today's lines, then the answer.
  start_sim(3, {"--name", "Boiler room", "--reboot", "keep", "--query-version", "301"});
  // A single device given by -i and -m prints the same plain progress lines as without --verify,
  // followed by one answer line.
  const auto one = flash({"--verify", "-i", ip(3), "-m", mac(3), write("b.qdf", Bytes(600))});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out, "QD-ETH Flash Utility Version: 100\nComplete: 0\nComplete: 85\nComplete: 100\n" + mac(3) +
                         " answered after the update: firmware version 301, \"Boiler room\"\n");
  EXPECT_EQ(one.err, "");
}

}  // namespace
