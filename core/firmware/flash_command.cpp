/*
 * Builds the argument vector and the log line used to start qdeflash, and finds the program's
 * executable. flash_arguments gives the exact vector a child receives, while flash_command_line is
 * display text only. find_flash_program looks beside the manager first, then along a PATH-style
 * list.
 */
#include "core/firmware/flash_command.h"

#include "platform/executable_file.h"

namespace qde::firmware {

const char* const kFlashProgramName = "qdeflash";

std::vector<std::string> flash_arguments(const std::string& program, const std::string& ip,
                                         const std::string& mac, const std::string& file) {
  // A file such as "-x" becomes "./-x".
  const std::string operand = (!file.empty() && file[0] == '-') ? "./" + file : file;
  return {program, "-i", ip, "-m", mac, operand};
}

std::string flash_command_line(const std::string& ip, const std::string& mac,
                               const std::string& file) {
  return std::string(kFlashProgramName) + " -i " + ip + " -m " + mac + " \"" + file + "\"";
}

namespace {

std::string join(const std::string& dir, const std::string& name) {
  // An empty directory stands for the current one.
  if (dir.empty()) return "./" + name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

std::string find_flash_program(const std::string& exe_dir, const std::string& path_env) {
  const std::string file_name = platform::executable_file_name(kFlashProgramName);
  if (!exe_dir.empty()) {
    const std::string beside = join(exe_dir, file_name);
    if (platform::is_executable_file(beside)) return beside;
  }
  if (path_env.empty()) return {};
  std::string::size_type start = 0;
  // Using <= also tries the empty entry after a trailing separator: "a:" yields "a" and then "",
  // the current directory.
  while (start <= path_env.size()) {
    std::string::size_type end = path_env.find(platform::path_list_separator(), start);
    if (end == std::string::npos) end = path_env.size();
    const std::string candidate = join(path_env.substr(start, end - start), file_name);
    if (platform::is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace qde::firmware
