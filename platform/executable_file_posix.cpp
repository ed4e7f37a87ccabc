/*
 * stat plus access rejects directories that have execute permission; programs keep their bare
 * names, and PATH is split on colons.
 */
#include "platform/executable_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qde::platform {

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string executable_file_name(const std::string& name) { return name; }

char path_list_separator() { return ':'; }

}  // namespace qde::platform
