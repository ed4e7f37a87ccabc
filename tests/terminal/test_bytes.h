#pragma once
// Small helpers shared by the terminal engine tests.
#include <cstdint>
#include <sstream>
#include <string>

#include "core/terminal/vocabulary.h"

// "96 61 0A" -> {0x96, 0x61, 0x0A}
inline qde::terminal::ByteList hex_bytes(const std::string& text) {
  qde::terminal::ByteList out;
  std::istringstream in(text);
  unsigned v;
  while (in >> std::hex >> v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

inline std::string to_hex(const qde::terminal::ByteList& bytes) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}
