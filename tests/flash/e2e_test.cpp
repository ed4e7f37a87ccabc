// qdeflash flashing qdesim's boot loader across a veth pair between two
// network namespaces of the test's own: the image must arrive byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/flash/flash_fixture.h"

namespace {

using namespace qde::testing::flash;
using qde::testing::Child;
using qde::testing::NetNs;

TEST_F(FlashE2E, ImagesOfEverySizeArriveWhole) {
  struct Case {
    std::size_t size;
    std::vector<int> progress;  // empty: check the general shape only
  } cases[] = {
      {0, {0, 100}},      {1, {0, 100}},       {511, {0, 100}},          {512, {0, 100, 100}},
      {513, {0, 99, 100}}, {1000, {0, 51, 100}}, {1024, {0, 50, 100, 100}}, {1 << 20, {}},
  };
  for (const auto& c : cases) {
    const Bytes image = random_bytes(c.size, static_cast<unsigned>(c.size));
    const auto r = flash(image);
    ASSERT_TRUE(r.finished) << c.size << ": " << r.out << r.err << sim_->out() << sim_->err();
    EXPECT_EQ(r.exit_code, 0) << c.size;
    EXPECT_EQ(r.err, "") << c.size;
    EXPECT_EQ(r.out.rfind("QD-ETH Flash Utility Version: 100\nComplete: 0\n", 0), 0u) << r.out;
    EXPECT_EQ(sim_->exit_code(), 0) << c.size << ": " << sim_->err();
    EXPECT_TRUE(received() == image) << c.size;
    const auto progress = progress_values(r.out);
    if (!c.progress.empty()) {
      EXPECT_EQ(progress, c.progress) << c.size;
    } else {
      // One line for 0, one per block but the last, then 100.
      ASSERT_EQ(progress.size(), c.size / 512 + 2);
      EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
      EXPECT_EQ(progress.back(), 100);
    }
    // DATA comes from the transfer's own port, never from 69.
    const auto from = sim_->out().find("blocks from 10.9.0.1:");
    ASSERT_NE(from, std::string::npos) << sim_->out();
    const int port = std::stoi(sim_->out().substr(from + 21));
    EXPECT_GE(port, 32768);
    EXPECT_LE(port, 40959);
    EXPECT_EQ(data_packets(sim_->out()).second, 0) << sim_->out();
  }
}

TEST_F(FlashE2E, ForeignBootRequestsAreIgnored) {
  // The device first asks with another MAC and with another server name; any
  // answer to those makes it exit with 3.
  const Bytes image = random_bytes(3000, 1);
  const auto r = flash(image, {"--foreign-bootp"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_TRUE(received() == image);
}

TEST_F(FlashE2E, WriteRequestGetsTheErrorAndTheTransferGoesOn) {
  const Bytes image = random_bytes(3000, 2);
  const auto r = flash(image, {"--send-wrq-at", "2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_NE(sim_->out().find("27 bytes from port 69: ERROR 4 \"Only RRQ is supported!\""), std::string::npos)
      << sim_->out();
  EXPECT_TRUE(received() == image);
  EXPECT_EQ(progress_values(r.out).size(), 3000 / 512 + 2u);
}

TEST_F(FlashE2E, RestartInMidTransferCompletes) {
  const Bytes image = random_bytes(5000, 3);
  const auto r = flash(image, {"--restart-at", "4"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_TRUE(received() == image);
  // 0, 10, 20, 30 (block 4 arrives but is not acknowledged), then from the start again.
  const auto progress = progress_values(r.out);
  const std::vector<int> expected{0, 10, 20, 30, 10, 20, 30, 40, 51, 61, 71, 81, 92, 100};
  EXPECT_EQ(progress, expected);
}

TEST_F(FlashE2E, LostPacketsAreSentAgainAndDuplicateAcksAreNot) {
  // DATA packet 2 is lost: the server sends block 2 again. ACK 4 is lost: the
  // server sends block 5... no: block 4 again, which the device acknowledges
  // as a repeat. Every ACK goes out twice, and no duplicate ACK may bring a
  // DATA packet of its own.
  const Bytes image = random_bytes(5000, 4);
  const auto r = flash(image, {"--drop-data", "2", "--drop-ack", "4", "--duplicate-acks"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_TRUE(received() == image);
  EXPECT_EQ(data_packets(sim_->out()), std::make_pair(12, 1)) << sim_->out();
}

TEST_F(FlashE2E, IntrudersAckIsRefusedAndTheDeviceKeepsItsTransfer) {
  // After block 3 another port acknowledges it first: it must get ERROR 5 and
  // nothing else, and the device the rest of the image.
  const Bytes image = random_bytes(5000, 7);
  const auto r = flash(image, {"--intruder-ack-at", "3", "--tftp-timeout", "500", "--tftp-tries", "4"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_TRUE(received() == image);
  EXPECT_NE(sim_->out().find(": ERROR 5 \"Unknown transfer ID\""), std::string::npos) << sim_->out();
  EXPECT_EQ(data_packets(sim_->out()), std::make_pair(10, 0)) << sim_->out();
}

TEST_F(FlashE2E, BusyNetworkHoldsUpNeitherTheMagicPacketNorTheRetransmission) {
  // Another host's DHCP client broadcasts ten times a second throughout. The
  // device sleeps through two magic packets and loses DATA packet 2: only the
  // server's own repeats wake it and finish the image, since a repeated ACK
  // from the device rightly brings no DATA.
  const Bytes image = random_bytes(3000, 8);
  const auto r = flash(image, {"--role", "bootp-noise", "--noise-rate", "10", "--ignore-magic", "2", "--drop-data",
                               "2", "--tftp-timeout", "3000", "--tftp-tries", "2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim_->exit_code(), 0) << sim_->err();
  EXPECT_TRUE(received() == image);
  EXPECT_NE(sim_->out().find("magic packet 2 ignored"), std::string::npos) << sim_->out();
  EXPECT_EQ(data_packets(sim_->out()), std::make_pair(7, 0)) << sim_->out();
}

TEST_F(FlashE2E, InterruptDuringTransferEndsWithStatus2) {
  const Bytes image = random_bytes(5000, 5);
  // Lost DATA packets hold the transfer up long enough to interrupt it.
  sim_ = start_sim(*dev_, {"--drop-data", "3", "--drop-data", "4", "--drop-data", "5", "--drop-data", "6"});
  Child flasher(flash_argv(write_image(image)), host_->name());
  ASSERT_TRUE(flasher.wait_for_output("Complete: 20\n", 10s)) << flasher.out();
  flasher.send_signal(SIGINT);
  ASSERT_TRUE(flasher.wait(5s));
  EXPECT_EQ(flasher.exit_code(), 2);
  EXPECT_NE(flasher.out().find("Abort Received 2... cleaning up\n"), std::string::npos) << flasher.out();
  EXPECT_EQ(flasher.out().find("Complete: 100"), std::string::npos) << flasher.out();
}

TEST_F(FlashE2E, InterruptWhileWaitingForTheDevice) {
  Child flasher(flash_argv(write_image(Bytes(10))), host_->name());
  ASSERT_TRUE(flasher.wait_for_output("Complete: 0\n", 5s));
  flasher.send_signal(SIGINT);
  ASSERT_TRUE(flasher.wait(5s));
  EXPECT_EQ(flasher.exit_code(), 2);
  EXPECT_EQ(flasher.out(), "QD-ETH Flash Utility Version: 100\nComplete: 0\nAbort Received 2... cleaning up\n");
}

TEST_F(FlashE2E, NobodyLeftToReadItsOutputEndsTheRun) {
  // head takes the version and first progress lines and goes, as a killed
  // manager would; qdeflash, waiting for a device that never answers, has
  // nothing more to write that could end it. timeout bounds a failing run.
  const std::vector<std::string> argv = flash_argv(write_image(Bytes(10)));
  const std::string script = "timeout 20 " + argv[0] + " -i " + argv[2] + " -m " + argv[4] + " " + argv[5] +
                             " | head -n 2 >/dev/null; exit ${PIPESTATUS[0]}";
  Child pipeline({"bash", "-c", script}, host_->name());
  ASSERT_TRUE(pipeline.wait(5s)) << "qdeflash went on with nobody reading its output";
  EXPECT_EQ(pipeline.exit_code(), 2);
}

TEST_F(FlashE2E, HostWithTwoInterfacesFlashesTheDeviceOnTheSecond) {
  // The host's default route leads to another network, where a second device
  // with the same MAC listens: no magic packet or BOOTP reply may leak there.
  NetNs other("fo");
  ASSERT_TRUE(qde::testing::link_veth(other, "eth0", "10.8.0.2/24", *host_, "eth1", "10.8.0.1/24", false));
  ASSERT_TRUE(other.ip({"route", "add", "default", "dev", "eth0"}));
  ASSERT_TRUE(host_->ip({"route", "replace", "default", "dev", "eth1"}));
  auto bystander = start_sim(other, {}, "bystander.bin");

  const Bytes image = random_bytes(2000, 6);
  const auto r = flash(image);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(received() == image);
  EXPECT_NE(sim_->out().find("server 10.9.0.1,"), std::string::npos) << sim_->out();
  EXPECT_EQ(bystander->out().find("magic packet received"), std::string::npos) << bystander->out();
}

TEST_F(FlashE2E, OnlyRegularFilesAreServedAndAlwaysToTheirEnd) {
  // Each of these once hung in open, claimed a size of 2^63 or was served empty.
  const std::string fifo = dir_ + "/fifo.qdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir_, std::string("/dev/null")}) {
    const auto r = qde::testing::run_to_end(flash_argv(path), 10s, host_->name());
    ASSERT_TRUE(r.finished) << path << ": still running";
    EXPECT_EQ(r.exit_code, 1) << path;
    EXPECT_EQ(r.out, "QD-ETH Flash Utility Version: 100\nComplete: 0\n") << path;
    EXPECT_EQ(r.err, "File " + path + " is not a regular file\n") << path;
  }

  // A /proc file reports a size of 0 and still has content.
  const std::string proc_file = "/proc/version";
  std::ifstream in(proc_file, std::ios::binary);
  const Bytes expected(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(expected.empty());
  sim_ = start_sim(*dev_);
  const auto r = qde::testing::run_to_end(flash_argv(proc_file), 30s, host_->name());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(sim_->wait(10s));
  EXPECT_TRUE(received() == expected) << received().size() << " bytes received";
}

TEST_F(FlashE2E, StartupFailures) {
  // Missing file: the version line and progress 0 come first.
  auto r = qde::testing::run_to_end(
      {QDEFLASH_PATH, dir_ + "/missing.qdf", "--ip=10.9.0.2", "-m", "0-1a-b6-0-0-1"}, 10s, host_->name());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "QD-ETH Flash Utility Version: 100\nComplete: 0\n");
  EXPECT_EQ(r.err, "File " + dir_ + "/missing.qdf not found\n");

  // Port 67 already taken by another flash run on this host. Its magic
  // packet shows its sockets are open; the device's requests carry a server
  // name it ignores, so it goes on holding them.
  const std::string image = write_image(Bytes(10));
  auto device = start_sim(*dev_, {"--sname", "elsewhere"});
  Child first(flash_argv(image), host_->name());
  ASSERT_TRUE(device->wait_for_output("magic packet received", 5s));
  r = qde::testing::run_to_end(flash_argv(image), 10s, host_->name());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("Cannot allocate socket\ncannot bind UDP port 67 on 0.0.0.0: Address already in use", 0), 0u)
      << r.err;

  // Without privileges: the hint names the port and the remedy.
  first.send_signal(SIGKILL);
  ASSERT_TRUE(first.wait(5s));
  std::filesystem::permissions(dir_, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  r = qde::testing::run_to_end({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                                "--bounding-set=-all", QDEFLASH_PATH, "-i", "10.9.0.2", "-m", kMac, image},
                               10s, host_->name());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot bind UDP port 67 on 0.0.0.0: Permission denied"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cap_net_bind_service"), std::string::npos) << r.err;

  // A host without any address has nothing to offer as the TFTP server.
  NetNs bare("fb");
  r = qde::testing::run_to_end(flash_argv(image), 10s, bare.name());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Cannot find a local IPv4 address to reach 10.9.0.2"), std::string::npos) << r.err;
}

}  // namespace
