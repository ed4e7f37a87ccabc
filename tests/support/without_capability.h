#pragma once
// Runs the calling thread without the capability to bind ports below 1024,
// as a program started by an ordinary user runs, and gives it back at the
// end. Capabilities belong to each thread, so the rest of the test process
// keeps its own. Needs a thread that holds the capability (root).
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qde::testing {

class WithoutBindCapability {
 public:
  WithoutBindCapability() : ok_(set(false)) {}
  ~WithoutBindCapability() {
    if (ok_) set(true);
  }
  WithoutBindCapability(const WithoutBindCapability&) = delete;
  WithoutBindCapability& operator=(const WithoutBindCapability&) = delete;
  bool ok() const { return ok_; }

 private:
  static bool set(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // 0: this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bit = 1u << CAP_NET_BIND_SERVICE;
    if (!(data[0].permitted & bit)) return false;
    data[0].effective = on ? (data[0].effective | bit) : (data[0].effective & ~bit);
    return syscall(SYS_capset, &header, data) == 0;
  }

  bool ok_;
};

}  // namespace qde::testing
