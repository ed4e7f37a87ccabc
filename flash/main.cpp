/*
 * Hands argc and argv to run_command_line and exits with its status.
 */
#include "flash/command_line.h"

int main(int argc, char** argv) { return qde::flash::run_command_line(argc, argv); }
