/*
 * Program entry: returns qde::find::Main's exit status for the arguments.
 */
#include "find/run.h"

int main(int argc, char** argv) { return qde::find::Main(argc, argv); }
