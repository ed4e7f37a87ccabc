/*
 * Checks how the manager builds and locates qdeflash: flash_arguments yields the argument vector,
 * flash_command_line the one-line text form, and find_flash_program the program to run. The
 * program is looked for first in the manager's own directory, then along a PATH-style string. The
 * FindFlashProgram fixture gives each test a fresh temporary tree with one "bin" directory and
 * three PATH directories, so every test places its own qdeflash files with the modes it needs and
 * leaves nothing behind.
 */
#include "core/firmware/flash_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace qde::firmware;

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// The expected vectors are exact: program path, "-i", IP, "-m", MAC, file, one element per field.
// A file name starting with '-' is expected to gain a "./" prefix (e.g. "--help" becomes
// "./--help"), so qdeflash cannot read it as an option.
TEST(FlashArguments, EachFieldBecomesExactlyOneArgument) {
  struct Case {
    std::string ip, mac, file;
    Args argv;
  } cases[] = {
      {"192.168.0.53", "00:11:22:33:44:55", "/fw/image.qdf",
       {"/bin/qdeflash", "-i", "192.168.0.53", "-m", "00:11:22:33:44:55", "/fw/image.qdf"}},
      // blanks and quotes stay inside their argument; nothing is split or unquoted
      {"192.168.0.53 1", " 00:11 ", "/my fw/\"new\" image.qdf",
       {"/bin/qdeflash", "-i", "192.168.0.53 1", "-m", " 00:11 ", "/my fw/\"new\" image.qdf"}},
      // shell syntax is plain text
      {"$(reboot)", "`id`", "a;b|c&d",
       {"/bin/qdeflash", "-i", "$(reboot)", "-m", "`id`", "a;b|c&d"}},
      // empty fields are passed as empty arguments for qdeflash to refuse
      {"", "", "", {"/bin/qdeflash", "-i", "", "-m", "", ""}},
      // a file name that looks like an option still names a file
      {"10.0.0.2", "1:2:3:4:5:6", "--help",
       {"/bin/qdeflash", "-i", "10.0.0.2", "-m", "1:2:3:4:5:6", "./--help"}},
      {"10.0.0.2", "1:2:3:4:5:6", "-x.qdf",
       {"/bin/qdeflash", "-i", "10.0.0.2", "-m", "1:2:3:4:5:6", "./-x.qdf"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flash_arguments("/bin/qdeflash", c.ip, c.mac, c.file), c.argv) << c.file;
  }
}

// The program appears by its bare name, IP and MAC go in unquoted, and only the file is wrapped in
// double quotes.
TEST(FlashCommandLine, NamesTheProgramAndQuotesTheFile) {
  EXPECT_EQ(flash_command_line("192.168.0.53", "00:11:22:33:44:55", "/my fw/image.qdf"),
            "qdeflash -i 192.168.0.53 -m 00:11:22:33:44:55 \"/my fw/image.qdf\"");
  // With all fields empty, the unquoted IP and MAC leave two blanks each, while the quoted file
  // still shows as "".
  EXPECT_EQ(flash_command_line("", "", ""), "qdeflash -i  -m  \"\"");
}

// Two directories standing for the manager's own and one on PATH.
class FindFlashProgram : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in tmpl in place, so after a successful call tmpl names the new
  // directory; the ASSERT stops the test before anything is placed if it failed.
  void SetUp() override {
    char tmpl[] = "/tmp/qde_find_flash_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"bin", "path1", "path2", "path3"}) fs::create_directory(root_ / d);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string dir(const char* d) const { return (root_ / d).string(); }
  // Writes a two-byte shell script named qdeflash into the chosen directory; the default 0755
  // makes it executable, and 0644 gives a file that must be passed over.
  void program(const char* d, mode_t mode = 0755) const {
    const fs::path p = root_ / d / "qdeflash";
    std::ofstream(p) << "#!/bin/sh\n";
    chmod(p.c_str(), mode);
  }

  fs::path root_;
};

TEST_F(FindFlashProgram, PrefersTheOneBesideTheManager) {
  program("bin");
  program("path1");
  EXPECT_EQ(find_flash_program(dir("bin"), dir("path1")), dir("bin") + "/qdeflash");
  // A trailing slash on the manager's directory must still give a single slash before "qdeflash".
  EXPECT_EQ(find_flash_program(dir("bin") + "/", dir("path1")), dir("bin") + "/qdeflash");
}

TEST_F(FindFlashProgram, FallsBackToTheFirstExecutableFileOnPath) {
  program("bin", 0644);                                 // not executable: passed over
  program("path1", 0644);                               // likewise
  fs::create_directory(root_ / "path2" / "qdeflash");  // a directory: passed over
  const std::string path = "/nonexistent:" + dir("path1") + ":" + dir("path2") + ":" + dir("path3");
  // Every candidate is rejected, including the nonexistent PATH entry, so the result is the empty
  // string.
  EXPECT_EQ(find_flash_program(dir("bin"), path), "");

  program("path3");
  EXPECT_EQ(find_flash_program(dir("bin"), path), dir("path3") + "/qdeflash");
  // An empty manager directory skips the first step and goes straight to PATH.
  EXPECT_EQ(find_flash_program("", path), dir("path3") + "/qdeflash");
}

TEST_F(FindFlashProgram, EmptyPathEntryMeansTheCurrentDirectoryButEmptyPathNothing) {
  program("path1");
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "path1");
  // An empty PATH string has no entries at all, while "/nonexistent:" ends in an empty entry that
  // stands for the current directory, giving "./qdeflash".
  EXPECT_EQ(find_flash_program("", ""), "");
  EXPECT_EQ(find_flash_program("", "/nonexistent:"), "./qdeflash");
  fs::current_path(before);
}

}  // namespace
