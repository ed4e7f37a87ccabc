/*
 * Creates and deletes uniquely named network namespaces and wires them together by running the
 * iproute2 ip command as a separate process for each step. run_command forks and execs without a
 * shell and waits for the exit status, and NetNs::ip prefixes each command with -n and the
 * namespace name and reports a non-zero status as a test failure. link_veth and Bridge::join chain
 * their ip calls with &&, so the first failing step stops the rest and is the one reported.
 */
#include "tests/support/netns.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

namespace qde::testing {

int run_command(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // waitpid is retried on EINTR; any other error counts as a failure to run.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also yields -1, while a failed exec yields 127 from the child's
  // _exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Shared by every NetNs in the process; the first NetNs tagged "host" in process 4321 is named
// "qdeT4321-0-host".
std::atomic<int> g_counter{0};
}

NetNs::NetNs(const std::string& tag)
    : name_("qdeT" + std::to_string(getpid()) + "-" + std::to_string(g_counter++) + "-" + tag) {
  if (access(("/var/run/netns/" + name_).c_str(), F_OK) == 0)
    run_command({"ip", "netns", "del", name_});  // a leftover of a crashed run with the same pid
  if (run_command({"ip", "netns", "add", name_}) != 0) {
    ADD_FAILURE() << "cannot create network namespace " << name_;
    return;
  }
  ip({"link", "set", "lo", "up"});
}

NetNs::~NetNs() { run_command({"ip", "netns", "del", name_}); }

bool NetNs::ip(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"ip", "-n", name_};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run_command(argv) == 0) return true;
  std::string line;
  for (const auto& a : argv) line += a + " ";
  ADD_FAILURE() << "failed: " << line;
  return false;
}

bool link_veth(const NetNs& a, const std::string& a_if, const std::string& a_cidr,
               const NetNs& b, const std::string& b_if, const std::string& b_cidr,
               bool default_routes) {
  // The peer end is created directly inside b, so no separate move step is needed.
  bool ok = a.ip({"link", "add", a_if, "type", "veth", "peer", "name", b_if, "netns", b.name()});
  ok = ok && a.ip({"addr", "add", a_cidr, "dev", a_if}) && b.ip({"addr", "add", b_cidr, "dev", b_if});
  ok = ok && a.ip({"link", "set", a_if, "up"}) && b.ip({"link", "set", b_if, "up"});
  if (ok && default_routes)
    ok = a.ip({"route", "add", "default", "dev", a_if}) && b.ip({"route", "add", "default", "dev", b_if});
  return ok;
}

Bridge::Bridge(const NetNs& lan) : lan_(lan) {
  // Without snooping, multicast reaches every port like broadcast does.
  lan_.ip({"link", "add", "br0", "type", "bridge", "mcast_snooping", "0"});
  lan_.ip({"link", "set", "br0", "up"});
}

bool Bridge::join(const NetNs& ns, const std::string& cidr) {
  // Ports are numbered port1, port2 and so on per Bridge; each joined namespace names its end
  // eth0, so one namespace can join only once.
  const std::string port = "port" + std::to_string(++ports_);
  return lan_.ip({"link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", ns.name()}) &&
         lan_.ip({"link", "set", port, "master", "br0", "up"}) && ns.ip({"addr", "add", cidr, "dev", "eth0"}) &&
         ns.ip({"link", "set", "eth0", "up"}) && ns.ip({"route", "add", "default", "dev", "eth0"});
}

}  // namespace qde::testing
