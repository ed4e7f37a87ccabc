#pragma once
// Roles of the simulated device. A role is one thing the device does (boot
// loader, discovery responder, terminal server, ...); one qdesim process runs
// the roles named with --role, all on one event loop and one Device.
//
// Adding a role takes one file, e.g. sim/my_role.cpp, listed in
// sim/CMakeLists.txt; nothing else changes:
//
//   class MyRole : public Role {
//     bool start(EventLoop& loop, std::string* error) override { ... }
//   };
//   const RoleRegistration kMyRole{{
//       "my-role", "what it does, one line",
//       {{"my-port", "PORT", "port to listen on (default 23)"}},
//       [](Device& device, const RoleArgs& args, std::string* error) -> std::unique_ptr<Role> {
//         ... read args, return nullptr after setting *error if they are wrong ...
//       }}};
//
// Option names are long options shared by every role, so each must be unique
// (qdesim refuses to start otherwise); prefix them when in doubt.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/event_loop.h"

namespace qde::sim {

// Prints "<role>: <line>" on standard output at once: tests and scripts
// follow a device's progress through these lines.
void say(const char* role, const std::string& line);

class Role {
 public:
  virtual ~Role() = default;
  // Opens sockets, arms timers; false after setting *error (qdesim then exits 1).
  virtual bool start(EventLoop& loop, std::string* error) = 0;
};

struct RoleOption {
  std::string name;      // long option name, without "--"
  std::string argument;  // shown in the help text; empty for a flag
  std::string help;
};

// The option values from the command line, by option name, in the order given.
class RoleArgs {
 public:
  void add(const std::string& name, const std::string& value) { values_[name].push_back(value); }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  // The last value given, or fallback.
  std::string value(const std::string& name, const std::string& fallback = "") const;
  std::vector<std::string> values(const std::string& name) const;
  // The last value as a decimal integer within [min, max], or fallback when
  // not given; false (with *error set) when it is not such an integer.
  bool integer(const std::string& name, long fallback, long min, long max, long* out,
               std::string* error) const;
  // Every value of a repeatable integer option.
  bool integers(const std::string& name, long min, long max, std::vector<long>* out, std::string* error) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
};

using RoleFactory = std::function<std::unique_ptr<Role>(Device&, const RoleArgs&, std::string* error)>;

struct RoleInfo {
  std::string name;
  std::string summary;
  std::vector<RoleOption> options;
  RoleFactory create;
};

// Every role linked into qdesim, in registration order.
const std::vector<RoleInfo>& registered_roles();
const RoleInfo* find_role(const std::string& name);

struct RoleRegistration {
  explicit RoleRegistration(RoleInfo info);
};

}  // namespace qde::sim
