#pragma once
// Tests that need root (network namespaces) or a display skip when a developer
// runs them without; under the project's test command (QDE_STRICT=1) a missing
// capability fails the test instead, so nothing is skipped silently in CI.
#include <gtest/gtest.h>
#include <string>

namespace qde::testing {

// Empty when the capability is there, otherwise the reason it is not.
std::string missing_netns_capability();
std::string missing_display();
bool strict_mode();

}  // namespace qde::testing

#define QDE_REQUIRE_(reason_expr)                                   \
  do {                                                              \
    const std::string qde_reason_ = (reason_expr);                  \
    if (!qde_reason_.empty()) {                                     \
      if (::qde::testing::strict_mode()) FAIL() << qde_reason_;     \
      GTEST_SKIP() << qde_reason_;                                  \
    }                                                               \
  } while (0)

#define QDE_REQUIRE_NETNS() QDE_REQUIRE_(::qde::testing::missing_netns_capability())
#define QDE_REQUIRE_DISPLAY() QDE_REQUIRE_(::qde::testing::missing_display())
