#pragma once
// How the manager starts qdeflash for one device: the argument vector the
// child receives and the command line shown in the log.
#include <string>
#include <vector>

namespace qde::firmware {

extern const char* const kFlashProgramName;  // "qdeflash"

// program -i IP -m MAC FILE, each field exactly as typed: no shell and no
// re-splitting, so blanks or quotes in a field stay inside its argument.
// A file name that begins with '-' is passed as "./" + name (the same file),
// since qdeflash would otherwise take it for an option: "--help" as the file
// would print the usage, exit with 0 and be logged as a successful update.
std::vector<std::string> flash_arguments(const std::string& program, const std::string& ip,
                                         const std::string& mac, const std::string& file);

// The command line for the log: qdeflash -i IP -m MAC "FILE".
std::string flash_command_line(const std::string& ip, const std::string& mac,
                               const std::string& file);

// Where qdeflash (qdeflash.exe on Windows) is: beside the running manager
// (exe_dir) first, so that a build tree and an installed tree each use their
// own, then along path_env (PATH's form: directories joined by ':', or ';' on
// Windows, an empty entry meaning the current directory; an empty path_env
// searches nothing). Only an executable regular file counts. Empty when not found.
std::string find_flash_program(const std::string& exe_dir, const std::string& path_env);

}  // namespace qde::firmware
