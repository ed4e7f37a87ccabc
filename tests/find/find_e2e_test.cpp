// qdefind against simulated devices, each case in network namespaces of its
// own so the cases run side by side: what is listed, in which order and form,
// and the exit status. The search's rules themselves are the core's tests.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::find {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::NetNs;
using Clock = std::chrono::steady_clock;

// A device started by RunCase. When start_after is not zero, it starts that long after qdefind
// does.
struct Device {
  int n;                          // answers from 10.9.0.<n>, MAC 02:00:00:00:00:<n>
  std::vector<std::string> args;  // --role and its switches
  std::chrono::milliseconds start_after{0};
};

// A listed device as printed. The board fields appear only in JSON output.
struct Row {
  std::string name, ip, mac, firmware, found;
  std::optional<int> board_type, board_id;
  bool operator==(const Row& o) const {
    return name == o.name && ip == o.ip && mac == o.mac && firmware == o.firmware && found == o.found &&
           board_type == o.board_type && board_id == o.board_id;
  }
};

// How gtest prints rows when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  os << "{" << r.name << " | " << r.ip << " | " << r.mac << " | " << r.firmware << " | " << r.found;
  if (r.board_type) os << " | type " << *r.board_type;
  if (r.board_id) os << " | id " << *r.board_id;
  return os << "}";
}

enum Format { kText, kJson };

// One qdefind run. status is the expected exit code and rows the expected output.
struct Case {
  const char* name;
  std::vector<Device> devices;
  std::vector<std::string> args;  // qdefind's, besides --wait=0.5
  int status;
  std::vector<Row> rows;          // in the order printed
  bool as_nobody = false;         // run without root and without the capability
  std::chrono::milliseconds longest{6000};  // qdefind's wall time
};

std::string Ip(int n) { return "10.9.0." + std::to_string(n); }
std::string Mac(int n) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", n);
  return mac;
}
// The defaults are what a query device reads back as without switches: firmware 258, board type 1,
// board id 0.
Row Query(int n, const std::string& name, const std::string& firmware = "258", int type = 1, int id = 0) {
  return {name, Ip(n), Mac(n), firmware, "query", type, id};
}
Row Ssdp(int n, const std::string& name, const std::string& firmware) {
  return {name, Ip(n), Mac(n), firmware, "ssdp", {}, {}};
}

// Exit statuses: 0 with rows, 1 when nothing is found, 3 when port 23 cannot be bound. In text,
// the title Red, ESC, [31m and a backslash is printed with the escape byte spelled as \x1b and the
// backslash doubled; JSON carries the title's own bytes. --mac matches dashes and either letter
// case.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"two query devices and one SSDP device",
       {{3, {"--role", "discovery", "--name", "Boiler room", "--query-version", "-7"}},
        {2, {"--role", "discovery", "--query-form", "16"}},
        {4, {"--role", "ssdp", "--fw-version", "1.02"}}},
       {}, 0,
       {{"", Ip(2), Mac(2), "0", "query", 1, 0}, Query(3, "Boiler room", "-7"),
        Ssdp(4, "QD-ETH-SIM", "1.02")}},
      // The same devices, the same fields, as JSON.
      {"two query devices and one SSDP device, JSON",
       {{3, {"--role", "discovery", "--name", "Boiler room", "--query-version", "-7"}},
        {2, {"--role", "discovery", "--query-form", "16"}},
        {4, {"--role", "ssdp", "--fw-version", "1.02"}}},
       {"--json"}, 0,
       {{"", Ip(2), Mac(2), "0", "query", 1, 0}, Query(3, "Boiler room", "-7"),
        Ssdp(4, "QD-ETH-SIM", "1.02")}},
      {"a device that answers twice is listed once",
       {{2, {"--role", "discovery", "--query-twice", "--query-board", "2"}}},
       {"--json"}, 0, {Query(2, "QD-ETH-SIM", "258", 2)}},
      {"invalid replies are not listed; a title with control characters is escaped",
       {{2, {"--role", "discovery", "--query-form", "bad-checksum"}},
        {3, {"--role", "ssdp", "--ssdp-version", "104"}},
        {4, {"--role", "discovery", "--query-title", "Red\x1b[31m\\"}}},
       {}, 0, {Query(4, "Red\\x1b[31m\\\\")}},
      {"the same title in JSON",
       {{4, {"--role", "discovery", "--query-title", "Red\x1b[31m"}}},
       {"--json", "--no-ssdp"}, 0, {Query(4, "Red\x1b[31m")}},
      // Listed once for each phase that found it, the query's row first.
      {"--mac lists only that device, whatever the case of its letters",
       {{2, {"--role", "discovery,ssdp"}}, {10, {"--role", "discovery,ssdp", "--name", "PUMP"}}},
       {"--mac=02-00-00-00-00-0A"}, 0, {Query(10, "PUMP"), Ssdp(10, "PUMP", "1.0.0")}},
      {"--ip lists only that device",
       {{2, {"--role", "discovery"}}, {3, {"--role", "discovery", "--name", "Pump"}}},
       {"--ip=10.9.0.2", "--no-ssdp", "--json"}, 0, {Query(2, "QD-ETH-SIM")}},
      {"--wait-for finds a device that starts answering after 2 s",
       {{2, {"--role", "discovery", "--name", "Late"}, 2000ms}},
       {"--mac=02:00:00:00:00:02", "--wait-for=15", "--no-ssdp"}, 0, {Query(2, "Late")},
       false, 6000ms},
      {"no device", {}, {}, 1, {}},
      {"no device, JSON", {}, {"--json"}, 1, {}},
      {"port 23 without the privilege", {}, {}, 3, {}, true},
  };
  return cases;
}

struct Outcome {
  std::string setup_error;
  testing::RunResult run;
  Clock::duration wall{};
};

// A copy of qdefind that the unprivileged user may run, in a folder of its own.
class PublicCopy {
 public:
  // mkdtemp fills in the XXXXXX with a new folder. The copy and both modes of 0755 let user 65534
  // enter the folder and run the program. If mkdtemp fails, dir_ stays empty and nothing is
  // copied.
  PublicCopy() {
    char name[] = "/tmp/qdefind-XXXXXX";
    if (!mkdtemp(name)) return;
    dir_ = name;
    std::error_code error;
    std::filesystem::copy_file(QDEFIND_PATH, dir_ + "/qdefind", error);
    chmod(dir_.c_str(), 0755);
    chmod((dir_ + "/qdefind").c_str(), 0755);
  }
  // The folder is removed only if it was made.
  ~PublicCopy() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  std::string path() const { return dir_ + "/qdefind"; }

 private:
  std::string dir_;
};

// Runs one case in its own pair of linked namespaces. Setup failures go into the Outcome, which
// the test thread checks.
Outcome RunCase(const Case& c, const std::string& public_qdefind) {
  Outcome out;
  NetNs host("fhost"), dev("fdev");
  if (!testing::link_veth(host, "eth0", "10.9.0.1/24", dev, "eth0", "10.9.0.2/24")) {
    out.setup_error = "cannot link the namespaces";
    return out;
  }
  std::vector<std::unique_ptr<Child>> devices;
  // Adds the device's address unless n is 2, starts qdesim in the device namespace, and succeeds
  // once it prints "answering" within 10 s.
  auto start = [&](const Device& d) {
    if (d.n != 2 && !dev.ip({"addr", "add", Ip(d.n) + "/24", "dev", "eth0"})) return false;
    std::vector<std::string> argv{QDESIM_PATH, "--ip", Ip(d.n), "--mac", Mac(d.n), "--timeout", "60"};
    argv.insert(argv.end(), d.args.begin(), d.args.end());
    devices.push_back(std::make_unique<Child>(argv, dev.name()));
    return devices.back()->wait_for_output("answering", 10s);
  };
  for (const Device& d : c.devices)
    if (d.start_after == 0ms && !start(d)) out.setup_error = "a device did not start";

  std::vector<std::string> argv;
  // setpriv runs the public copy as uid and gid 65534 with no supplementary groups.
  if (c.as_nobody) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", public_qdefind};
  else argv = {QDEFIND_PATH};
  argv.push_back("--wait=0.5");
  argv.insert(argv.end(), c.args.begin(), c.args.end());

  const auto t0 = Clock::now();
  // qdefind runs on another thread, in the host namespace with a 60 s limit, so this thread can
  // start late devices while it searches.
  std::future<testing::RunResult> run =
      std::async(std::launch::async, [&] { return testing::run_to_end(argv, 60s, host.name()); });
  for (const Device& d : c.devices) {
    if (d.start_after == 0ms) continue;
    // Each late device starts at its offset from t0, while qdefind is already searching.
    std::this_thread::sleep_until(t0 + d.start_after);
    if (!start(d)) out.setup_error = "a late device did not start";
  }
  out.run = run.get();
  // The wall time covers qdefind's whole run, until its result arrives.
  out.wall = Clock::now() - t0;
  return out;
}

// The table's lines cut at the header's column starts.
std::vector<Row> ParseTable(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string header, line;
  std::vector<Row> rows;
  // Empty output gives no rows and no error, which the text "no device" case relies on.
  if (!std::getline(in, header)) return rows;
  std::vector<size_t> at;
  // The column starts are where these titles lie in the header.
  for (const char* title : {"NAME", "IP ", "MAC ", "FIRMWARE ", "FOUND"}) at.push_back(header.find(title));
  // NAME must start the header and FOUND must end it.
  if (at[0] != 0 || header.rfind("FOUND") + 5 != header.size()) *error = "header: " + header;
  // Cuts a cell and trims its trailing blanks; a start past the line's end gives an empty cell.
  auto cell = [](const std::string& l, size_t from, size_t to) {
    std::string s = from < l.size() ? l.substr(from, to - from) : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  while (std::getline(in, line)) {
    // Each later column must have a blank before it and a non-blank at its start, so a cell that
    // spills into the next column is caught. Only the NAME column may be empty.
    for (size_t k = 1; k < at.size(); ++k)
      if (line[at[k] - 1] != ' ' || line[at[k]] == ' ') *error = "misaligned: " + line;
    rows.push_back({cell(line, at[0], at[1]), cell(line, at[1], at[2]), cell(line, at[2], at[3]),
                    cell(line, at[3], at[4]), cell(line, at[4], std::string::npos), {}, {}});
  }
  return rows;
}

std::vector<Row> ParseJson(const std::string& text, std::string* error) {
  std::vector<Row> rows;
  // Without exceptions, text that does not parse gives a discarded value, which is not an array.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_array()) {
    *error = "not a JSON array: " + text;
    return rows;
  }
  for (const auto& o : json) {
    // Missing members read as "?" so that they never equal an expected row.
    Row r{o.value("name", "?"), o.value("ip", "?"), o.value("mac", "?"), o.value("firmware", "?"),
          o.value("found", "?"), {}, {}};
    if (o.contains("board_type")) r.board_type = o["board_type"].get<int>();
    if (o.contains("board_id")) r.board_id = o["board_id"].get<int>();
    // The member count must be exactly the five text members plus each board field present, so a
    // query row has 7 and an SSDP row 5. Any other member is flagged.
    if (o.size() != 5u + r.board_type.has_value() + r.board_id.has_value()) *error = "unexpected members: " + o.dump();
    rows.push_back(r);
  }
  return rows;
}

TEST(Qdefind, TableOfCases) {
  QDE_REQUIRE_NETNS();
  const auto& cases = Cases();
  // Copied before any case forks: a child that inherited the copy's open
  // descriptor would make it unexecutable ("Text file busy").
  const PublicCopy copy;
  std::vector<std::future<Outcome>> runs;
  // Every case starts at once on its own thread; the results are collected below in table order.
  for (const Case& c : cases) runs.push_back(std::async(std::launch::async, RunCase, std::cref(c), copy.path()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Outcome o = runs[i].get();
    ASSERT_EQ(o.setup_error, "");
    ASSERT_TRUE(o.run.finished);
    EXPECT_EQ(o.run.exit_code, c.status) << o.run.err;
    EXPECT_LT(o.wall, c.longest);
    const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
    std::string error;
    std::vector<Row> rows = json ? ParseJson(o.run.out, &error) : ParseTable(o.run.out, &error);
    EXPECT_EQ(error, "") << o.run.out;
    std::vector<Row> expected = c.rows;
    // The table has no board columns, so the expected board fields are cleared before comparing.
    if (!json)
      for (Row& r : expected) r.board_type = r.board_id = std::nullopt;
    EXPECT_EQ(rows, expected) << o.run.out;
    // With no device, the output is exactly "[]\n" in JSON and nothing at all in text.
    if (c.status == 1) {
      EXPECT_EQ(o.run.out, json ? "[]\n" : "");
    }
    // Without the privilege, stderr must name the failed bind and what the port needs.
    if (c.status == 3) {
      EXPECT_NE(o.run.err.find("qdefind: cannot bind UDP port 23 on 10.9.0.1: Permission denied (ports below 1024 "
                               "need root or the cap_net_bind_service capability"),
                std::string::npos)
          << o.run.err;
    }
  }
}

}  // namespace
}  // namespace qde::find
