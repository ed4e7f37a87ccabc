#pragma once
// Whether a path names a program that can be started, and how programs are named and searched for.
#include <string>

namespace qde::platform {

// True for an existing regular file that this process may execute.
bool is_executable_file(const std::string& path);

// The file name of the program called name: the name itself, or name.exe on Windows.
std::string executable_file_name(const std::string& name);

// What separates the folders in the PATH variable: ':', or ';' on Windows.
char path_list_separator();

}  // namespace qde::platform
