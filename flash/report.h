#pragma once
// What qdeflash tells its user as a run goes: the classic lines (the version
// line and "Complete: N" on standard output, which qdemanager reads, and each
// failure on standard error), or with --json one JSON object per event on
// standard output, each failure still also as text on standard error. A run
// of several devices names the device on each of its lines and ends with a
// summary.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/flash/engine.h"
#include "core/net/address.h"
#include "flash/run_ledger.h"
#include "platform/interfaces.h"

namespace qde::flash {

// A device's image is read; the sockets open next.
struct RunStart {
  std::size_t device = 0;
  const std::vector<std::uint8_t>* image = nullptr;
  net::Ipv4 server{};     // this host's address, given to the device
  std::string interface;  // where the broadcasts leave; empty when not known
};

class Report : public EngineEvents {
 public:
  // The command line was not accepted. message is empty when the option
  // parser has already said what was wrong; banner: show it before the usage.
  virtual void usage_error(int status, const std::string& message, bool banner) = 0;
  virtual void interfaces(const std::vector<platform::InterfaceAddress>& list) = 0;
  // The run is under way for these devices; the images are read next.
  virtual void begin(const std::vector<RunDevice>& devices) = 0;
  virtual void started(const RunStart& run) = 0;
  // A failure outside the engine; the run ends with status.
  virtual void error(int status, const std::string& message) = 0;
  virtual void warning(const std::string& message) = 0;
  // The user's interrupt ended the run (status 2).
  virtual void interrupted() = 0;
  // The engine has returned; the run ends with status.
  virtual void finished(int status) = 0;
};

std::unique_ptr<Report> make_text_report();
std::unique_ptr<Report> make_json_report();

}  // namespace qde::flash
