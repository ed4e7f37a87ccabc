#pragma once
// What became of each device of a run, kept from the engine's events by the
// reports for the summary that ends a run of several devices.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::flash {

// One device of the run, as the user named it.
struct RunDevice {
  net::Mac mac{};
  net::Ipv4 ip{};
  std::string image_path;
};

struct DeviceOutcome {
  enum class Result { Unfinished, Delivered, Verified, Failed };
  Result result = Result::Unfinished;
  std::uint64_t bytes = 0;  // acknowledged
  double seconds = 0;       // from the start of the serving to the device's end
  int status = 0;           // Failed
  std::string message;      // Failed
  std::int32_t version = 0; // Verified
  std::string title;        // Verified
};

class RunLedger {
 public:
  void begin(const std::vector<RunDevice>& devices) {
    devices_ = devices;
    outcomes_.assign(devices.size(), {});
  }
  // The serving starts: the devices' times count from here.
  void start_clock() { started_at_ = Clock::now(); }

  void acknowledged(std::size_t device, std::uint64_t bytes) { outcomes_[device].bytes = bytes; }
  void delivered(std::size_t device) { end(device, DeviceOutcome::Result::Delivered); }
  void verified(std::size_t device, std::int32_t version, const std::string& title) {
    outcomes_[device].version = version;
    outcomes_[device].title = title;
    end(device, DeviceOutcome::Result::Verified);
  }
  void failed(std::size_t device, int status, const std::string& message) {
    outcomes_[device].status = status;
    outcomes_[device].message = message;
    end(device, DeviceOutcome::Result::Failed);
  }

  double seconds() const { return std::chrono::duration<double>(Clock::now() - started_at_).count(); }
  bool several() const { return devices_.size() > 1; }
  const std::vector<RunDevice>& devices() const { return devices_; }
  const std::vector<DeviceOutcome>& outcomes() const { return outcomes_; }
  std::string mac(std::size_t device) const { return net::to_string(devices_[device].mac); }

 private:
  using Clock = std::chrono::steady_clock;
  void end(std::size_t device, DeviceOutcome::Result result) {
    outcomes_[device].result = result;
    outcomes_[device].seconds = seconds();
  }

  std::vector<RunDevice> devices_;
  std::vector<DeviceOutcome> outcomes_;
  Clock::time_point started_at_ = Clock::now();
};

}  // namespace qde::flash
