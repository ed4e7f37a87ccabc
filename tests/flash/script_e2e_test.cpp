// qdeflash as scripts use it, against qdesim in network namespaces: the time
// limit, the choice of interface, and the JSON events.
#include <signal.h>
#include <zlib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/flash/flash_fixture.h"

namespace {

using namespace qde::testing::flash;
using qde::testing::Child;
using qde::testing::NetNs;
using Json = nlohmann::json;

using ScriptE2E = FlashE2E;

// Each device failure must end the run with status 5, one stderr line and the progress reached so
// far. For the 5000-byte image, the ACKs for blocks 1 and 2 give 512 × 100 / 5000 = 10 and 20
// after the initial 0.
TEST_F(ScriptE2E, TimeLimitEndsARunThatGetsNowhereAndSendsNothingAfter) {
  struct {
    const char* what;
    std::vector<std::string> device;
    std::string line;
    std::vector<int> progress;
  } cases[] = {
      {"a device that sleeps through every magic packet", {"--ignore-magic", "1000"},
       "No answer from the device 00:1a:b6:00:00:01 after 2 s\n", {0}},
      {"a device that stops acknowledging after block 2", {"--drop-acks-from", "3"},
       "The transfer to 10.9.0.2 stalled at block 3 for 2 s\n", {0, 10, 20}},
  };
  for (const auto& c : cases) {
    sim_ = start_sim(*dev_, c.device);
    auto argv = flash_argv(write_image(random_bytes(5000, 9)));
    // The option goes right after the executable path, ahead of the arguments that flash_argv
    // supplies.
    argv.insert(argv.begin() + 1, "--timeout=2");
    const auto started = std::chrono::steady_clock::now();
    const auto r = qde::testing::run_to_end(argv, 15s, host_->name());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit_code, 5) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, c.line) << c.what;
    EXPECT_EQ(progress_values(r.out), c.progress) << c.what;
    // The run must last at least the 2-second limit and end well before the 15-second guard of
    // run_to_end.
    EXPECT_GE(took, 2s) << c.what;
    EXPECT_LT(took, 5s) << c.what;
    // Gone, and quiet: the device hears nothing more.
    const std::string heard = sim_->out();
    // If the device's output does not change over 1.2 s, the flasher sent no retries after it
    // exited.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(sim_->out(), heard) << c.what;
    // Stops the simulated device so the next case starts with a fresh one.
    sim_.reset();
  }
}

// A 3000-byte image takes 6 blocks, the last holding 440 bytes, so six progress events fall
// between transfer and done.
TEST_F(ScriptE2E, JsonEventsDescribeTheRunLineByLine) {
  const Bytes image = random_bytes(3000, 10);
  sim_ = start_sim(*dev_);
  const std::string path = write_image(image);
  auto argv = flash_argv(path);
  argv.insert(argv.begin() + 1, "--json");
  const auto r = qde::testing::run_to_end(argv, 30s, host_->name());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Waits for the device to finish before comparing what it received with the image.
  ASSERT_TRUE(sim_->wait(10s));
  EXPECT_TRUE(received() == image);

  const auto events = json_lines(r.out);
  std::vector<std::string> kinds;
  for (const auto& e : events) kinds.push_back(e.value("event", "?"));
  const std::vector<std::string> expected{"start",    "magic",    "bootp",    "transfer", "progress",
                                          "progress", "progress", "progress", "progress", "progress", "done"};
  ASSERT_EQ(kinds, expected) << r.out;
  EXPECT_EQ(events[0], Json::parse(R"({"event":"start","mac":"00:1a:b6:00:00:01","ip":"10.9.0.2","image":")" + path +
                                   R"(","size":3000,"server":"10.9.0.1","interface":"eth0"})"));
  // Port 68 is the BOOTP client port the device sends from.
  EXPECT_EQ(events[2]["from"], "10.9.0.2:68");
  // The transfer runs from a port of its own that is not below 32768, separate from the one the
  // request came to.
  EXPECT_GE(events[3]["port"].get<int>(), 32768);
  // Block 1 of 3000 bytes is 512 × 100 / 3000 = 17.07, which truncates to 17.
  EXPECT_EQ(events[4], Json::parse(R"({"event":"progress","percent":17,"bytes":512})"));
  EXPECT_EQ(events[9], Json::parse(R"({"event":"progress","percent":100,"bytes":3000})"));
  const Json& done = events.back();
  EXPECT_EQ(done["bytes"], 3000);
  EXPECT_GT(done["seconds"].get<double>(), 0);
  char crc[9];
  const auto* bytes = reinterpret_cast<const Bytef*>(image.data());
  // This is the standard zlib CRC-32 of the image. It is printed as 8 lowercase hex digits, with
  // the ninth byte of the buffer holding the terminating zero.
  std::snprintf(crc, sizeof crc, "%08lx", crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(image.size())));
  EXPECT_EQ(done["crc32"], crc);
  // The device's own summary agrees.
  EXPECT_NE(sim_->out().find(std::string("crc32 0x") + crc), std::string::npos) << sim_->out();
}

// A missing image fails before anything is sent. The message goes to stderr and is also the only
// event, with no start event before it.
TEST_F(ScriptE2E, JsonReportsFailuresAsEventsAndAsText) {
  const auto r = qde::testing::run_to_end({QDEFLASH_PATH, "--json", "-t", "1", "-i", "10.9.0.2", "-m", kMac,
                                           dir_ + "/missing.qdf"},
                                          10s, host_->name());
  EXPECT_EQ(r.exit_code, 1);
  const std::string message = "File " + dir_ + "/missing.qdf not found";
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_EQ(json_lines(r.out), std::vector<Json>{Json({{"event", "error"}, {"status", 1}, {"message", message}})});

  // No device is running, so the one-second limit expires. The events are start, magic and the
  // error, ending with status 5.
  const auto silent = qde::testing::run_to_end({QDEFLASH_PATH, "--json", "-t", "1", "-i", "10.9.0.2", "-m", kMac,
                                                write_image(Bytes(10))},
                                               10s, host_->name());
  EXPECT_EQ(silent.exit_code, 5);
  const auto events = json_lines(silent.out);
  ASSERT_EQ(events.size(), 3u) << silent.out;
  EXPECT_EQ(events[1]["event"], "magic");  // reported once, however often it is sent
  EXPECT_EQ(events[2], Json({{"event", "error"}, {"status", 5},
                             {"message", "No answer from the device 00:1a:b6:00:00:01 after 1 s"}}));
}

TEST_F(ScriptE2E, InterruptInJsonEndsWithAnErrorEventAndNothingElse) {
  Child flasher({QDEFLASH_PATH, "--json", "-i", "10.9.0.2", "-m", kMac, write_image(Bytes(10))}, host_->name());
  // Waiting for the magic event ensures the signal arrives while the flasher is waiting for the
  // device.
  ASSERT_TRUE(flasher.wait_for_output("{\"event\":\"magic\"}\n", 5s)) << flasher.out();
  flasher.send_signal(SIGINT);
  ASSERT_TRUE(flasher.wait(5s));
  EXPECT_EQ(flasher.exit_code(), 2);
  EXPECT_EQ(flasher.err(), "Interrupted\n");
  const auto events = json_lines(flasher.out());  // every line JSON: the handler writes no notice here
  ASSERT_EQ(events.size(), 3u) << flasher.out();
  EXPECT_EQ(events[2], Json({{"event", "error"}, {"status", 2}, {"message", "Interrupted"}}));
}

// Each interface appears on one fixed-width line. Loopback shows "-" for its broadcast address.
TEST_F(ScriptE2E, ListsTheInterfaces) {
  auto r = qde::testing::run_to_end({QDEFLASH_PATH, "-L"}, 10s, host_->name());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "lo              127.0.0.1/8        -               up\n"
            "eth0            10.9.0.1/24        10.9.0.255      up\n");
  r = qde::testing::run_to_end({QDEFLASH_PATH, "--list-interfaces", "--json"}, 10s, host_->name());
  EXPECT_EQ(r.exit_code, 0);
  const auto events = json_lines(r.out);
  // The JSON form gives one event per interface, so events[1] is eth0, after lo.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], Json::parse(R"({"event":"interface","name":"eth0","address":"10.9.0.1","prefix":24,)"
                                   R"("broadcast":"10.9.0.255","up":true})"));
}

TEST_F(ScriptE2E, InterfaceThatCannotServeIsRefusedBeforeAnythingIsSent) {
  // An interface that exists but has no IPv4 address.
  ASSERT_TRUE(host_->ip({"link", "add", "bare0", "type", "veth", "peer", "name", "bare1"}));
  // Listens in the device's namespace on port 9 for anything the flasher might send there.
  Overhear device_side(*dev_, {9});
  ASSERT_TRUE(device_side.listening(1));
  const struct {
    const char* name;
    std::string err;
  } cases[] = {
      {"nosuch", "No interface named nosuch (qdeflash --list-interfaces lists them)\n"},
      {"bare0", "Interface bare0 has no IPv4 address\n"},
  };
  for (const auto& c : cases) {
    auto argv = flash_argv(write_image(Bytes(10)));
    // Both the unknown interface and the one with no IPv4 address must fail with status 1 before
    // any output.
    argv.insert(argv.begin() + 1, {"-I", c.name});
    const auto r = qde::testing::run_to_end(argv, 10s, host_->name());
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  // No datagram reached the device side, so both refusals happened before anything was sent.
  EXPECT_EQ(device_side.datagrams(), 0);
}

TEST_F(ScriptE2E, ChosenInterfaceCarriesTheBroadcastsWhereTheRouteWouldNot) {
  // The device is to take 10.8.0.77, which the routing table sends to eth1,
  // the other network; --interface eth0 reaches it where it is. Nothing of
  // the magic packet or the BOOTP reply may reach the other network.
  NetNs other("fo");
  ASSERT_TRUE(qde::testing::link_veth(other, "eth0", "10.8.0.2/24", *host_, "eth1", "10.8.0.1/24", false));
  ASSERT_TRUE(other.ip({"route", "add", "default", "dev", "eth0"}));
  ASSERT_TRUE(host_->ip({"route", "replace", "default", "dev", "eth1"}));
  // Watches the magic packet port 9 and the BOOTP client port 68 on the other network.
  Overhear other_side(other, {9, 68});
  ASSERT_TRUE(other_side.listening(2));

  const Bytes image = random_bytes(2000, 11);
  sim_ = start_sim(*dev_);
  auto argv = flash_argv(write_image(image), "10.8.0.77");
  argv.insert(argv.begin() + 1, "--interface=eth0");
  const auto r = qde::testing::run_to_end(argv, 30s, host_->name());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "Warning: 10.8.0.77 is not on the network of eth0 (10.9.0.0/24); the boot loader takes the address "
            "all the same\n");
  ASSERT_TRUE(sim_->wait(10s));
  EXPECT_TRUE(received() == image);
  EXPECT_NE(sim_->out().find("address 10.8.0.77, server 10.9.0.1,"), std::string::npos) << sim_->out();
  EXPECT_EQ(other_side.datagrams(), 0);

  // Without the choice the route wins: the magic packet goes to the other network.
  auto routed = flash_argv(write_image(image), "10.8.0.77");
  routed.insert(routed.begin() + 1, "--timeout=1");
  EXPECT_EQ(qde::testing::run_to_end(routed, 10s, host_->name()).exit_code, 5);
  // With no interface chosen, the run fails with status 5 and datagrams reach the other network.
  EXPECT_GT(other_side.datagrams(), 0);
}

}  // namespace
