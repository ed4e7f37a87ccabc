#pragma once
// Network namespaces of a test's own. Everything that broadcasts or multicasts
// runs inside them, so nothing ever leaves on the machine's real interfaces.
//
//   qde::testing::NetNs host("host"), dev("dev");
//   qde::testing::link_veth(host, "eth0", "10.9.0.1/24", dev, "eth0", "10.9.0.2/24");
//   qde::testing::Child sim({sim_path, ...}, dev.name());
//
// Names carry the process id, so tests running side by side never collide;
// the destructor deletes the namespace (and with it its interfaces).
#include <string>
#include <vector>

namespace qde::testing {

class NetNs {
 public:
  explicit NetNs(const std::string& tag);
  ~NetNs();
  NetNs(const NetNs&) = delete;
  NetNs& operator=(const NetNs&) = delete;

  const std::string& name() const { return name_; }
  // Runs `ip -n <name> <args...>`; a failure is reported as a test failure.
  bool ip(const std::vector<std::string>& args) const;

 private:
  std::string name_;
};

// Joins a and b with a veth pair (a_if in a, b_if in b), gives each end its
// address (CIDR form), brings both up and, when asked, makes each end the
// default route of its namespace so 255.255.255.255 leaves through it.
bool link_veth(const NetNs& a, const std::string& a_if, const std::string& a_cidr,
               const NetNs& b, const std::string& b_if, const std::string& b_cidr,
               bool default_routes = true);

// A switch: a bridge in a namespace of its own, into which other namespaces
// are plugged, each by a veth pair, as hosts on one LAN.
//
//   qde::testing::NetNs lan("lan"), host("host"), dev1("dev1"), dev2("dev2");
//   qde::testing::Bridge lan_switch(lan);
//   lan_switch.join(host, "10.9.0.1/24");
//   lan_switch.join(dev1, "10.9.0.11/24");
class Bridge {
 public:
  explicit Bridge(const NetNs& lan);
  // Gives ns an interface eth0 on the switch with its address (CIDR form),
  // as its default route so that 255.255.255.255 leaves through it.
  bool join(const NetNs& ns, const std::string& cidr);

 private:
  const NetNs& lan_;
  int ports_ = 0;
};

// Runs argv to completion (no shell); returns its exit status, -1 if it could not run.
int run_command(const std::vector<std::string>& argv);

}  // namespace qde::testing
