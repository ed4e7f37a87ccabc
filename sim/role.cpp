/*
 * Keeps the list of roles that add themselves through RoleRegistration objects during static
 * initialisation, and the RoleArgs store that main fills and every role factory reads. registry is
 * a function-local static, so it exists before the first registration from any file, whatever the
 * initialisation order across files. Integer options all go through one strict parser, so every
 * role reports a bad number in the same words.
 */
#include "sim/role.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qde::sim {

void say(const char* role, const std::string& line) {
  std::printf("%s: %s\n", role, line.c_str());
  std::fflush(stdout);
}

namespace {

std::vector<RoleInfo>& registry() {
  static std::vector<RoleInfo> roles;
  return roles;
}

bool parse_integer(const std::string& name, const std::string& text, long min, long max, long* out,
                   std::string* error) {
  char* end = nullptr;
  // strtol sets errno only on failure, so clearing it first makes ERANGE mean overflow.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text and trailing characters fail, so "" and "12x" are refused; strtol still accepts
  // leading blanks and a sign.
  if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max) {
    *error = "--" + name + " wants an integer from " + std::to_string(min) + " to " + std::to_string(max) +
             ", not '" + text + "'";
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

std::string RoleArgs::value(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  // The last repetition wins: --http-port 80 --http-port 81 gives 81.
  return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> RoleArgs::values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

bool RoleArgs::integer(const std::string& name, long fallback, long min, long max, long* out,
                       std::string* error) const {
  if (!has(name)) {
    *out = fallback;
    return true;
  }
  return parse_integer(name, value(name), min, max, out, error);
}

bool RoleArgs::integers(const std::string& name, long min, long max, std::vector<long>* out,
                        std::string* error) const {
  for (const auto& text : values(name)) {
    long v = 0;
    if (!parse_integer(name, text, min, max, &v, error)) return false;
    out->push_back(v);
  }
  return true;
}

const std::vector<RoleInfo>& registered_roles() { return registry(); }

const RoleInfo* find_role(const std::string& name) {
  for (const auto& role : registry())
    if (role.name == name) return &role;
  return nullptr;
}

RoleRegistration::RoleRegistration(RoleInfo info) { registry().push_back(std::move(info)); }

}  // namespace qde::sim
