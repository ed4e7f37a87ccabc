/*
 * Formats a MAC as six lowercase hex pairs joined by colons: 17 characters plus a NUL.
 */
#include "core/flash/addresses.h"

#include <cstdio>

namespace qde::flash {

std::string to_string(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

}  // namespace qde::flash
