// What `cmake --install` and the Debian package put on a machine: exactly the
// toolkit's files, programs that run from where they were installed, manual
// pages and a desktop entry that agree with the programs, and the capability
// step that lets users bind the low ports.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/require.h"

namespace qde::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/qde-install-XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<std::string> ExpectedFiles(const std::string& prefix) {
  std::vector<std::string> files = {
      prefix + "/bin/qdeflash",
      prefix + "/bin/qdefind",
      prefix + "/bin/qdesim",
      prefix + "/share/doc/qdeth/copyright",
      prefix + "/share/man/man1/qdeflash.1.gz",
      prefix + "/share/man/man1/qdefind.1.gz",
      prefix + "/share/man/man1/qdesim.1.gz",
  };
  if (QDE_WITH_MANAGER) {
    files.insert(files.end(), {
                                  prefix + "/bin/qdemanager",
                                  prefix + "/share/applications/qdemanager.desktop",
                                  prefix + "/share/icons/hicolor/48x48/apps/qdemanager.png",
                                  prefix + "/share/icons/hicolor/128x128/apps/qdemanager.png",
                                  prefix + "/share/icons/hicolor/256x256/apps/qdemanager.png",
                                  prefix + "/share/man/man1/qdemanager.1.gz",
                                  prefix + "/share/metainfo/io.github.qdeth.qdemanager.metainfo.xml",
                                  prefix + "/share/qdeth/qdep.qdp",
                              });
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file (and symbolic link) under root, as "/relative/path", sorted.
std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(entry.path().string().substr(root.size()));
  std::sort(files.begin(), files.end());
  return files;
}

RunResult Install(const std::string& prefix, const std::string& destdir) {
  std::vector<std::string> argv{"env"};
  if (!destdir.empty()) argv.push_back("DESTDIR=" + destdir);
  argv.insert(argv.end(), {QDE_CMAKE, "--install", QDE_BUILD_DIR, "--prefix", prefix});
  return run_to_end(argv, 120s);
}

std::string Unzip(const std::string& path) { return run_to_end({"gzip", "-dc", path}, 10s).out; }

TEST(Install, StagedTreeHoldsTheToolkitAndItRuns) {
  ScratchDir stage;
  ASSERT_FALSE(stage.path().empty());
  const RunResult install = Install("/usr", stage.path());
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  EXPECT_NE(install.out.find("Staged install (DESTDIR): cap_net_bind_service not granted"), std::string::npos)
      << install.out;
  EXPECT_EQ(FilesUnder(stage.path()), ExpectedFiles("/usr"));

  const std::string bin = stage.path() + "/usr/bin/";
  const RunResult version = run_to_end({bin + "qdeflash", "--version"}, 10s);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("QD-ETH Flash Utility (Version: ", 0), 0u) << version.out;
  const RunResult help = run_to_end({bin + "qdesim", "--help"}, 10s);
  EXPECT_EQ(help.exit_code, 0);
  const RunResult find_version = run_to_end({bin + "qdefind", "--version"}, 10s);
  EXPECT_EQ(find_version.exit_code, 0);
  EXPECT_EQ(find_version.out.rfind("qdefind (QD-ETH toolkit) ", 0), 0u) << find_version.out;

  // Stripped, as the package's programs are: no symbols, no debug data, no compiler notes.
  for (const char* name : {"qdeflash", "qdesim", "qdemanager"}) {
    if (std::string(name) == "qdemanager" && !QDE_WITH_MANAGER) continue;
    const RunResult sections = run_to_end({"readelf", "--sections", "--wide", bin + name}, 10s);
    ASSERT_EQ(sections.exit_code, 0) << sections.err;
    for (const char* section : {" .symtab ", " .debug_info ", " .comment "})
      EXPECT_EQ(sections.out.find(section), std::string::npos) << name << " has " << section;
  }

  // qdesim's manual page documents each of its roles and switches.
  const std::string page = Unzip(stage.path() + "/usr/share/man/man1/qdesim.1.gz");
  std::istringstream lines(help.out);
  std::string line;
  int roles = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("Role ", 0) == 0) {
      ++roles;
      const std::string role = line.substr(5, line.find(':') - 5);
      EXPECT_NE(page.find(".SS " + role + "\n"), std::string::npos) << role;
    }
    const auto dashes = line.find("--");
    if (line.rfind("  ", 0) == 0 && dashes != std::string::npos && dashes <= 6) {
      std::string option = line.substr(dashes + 2, line.find(' ', dashes) - dashes - 2);
      std::string troff;
      for (char c : option) troff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(page.find("\\fB\\-\\-" + troff + "\\fR"), std::string::npos) << option;
    }
  }
  EXPECT_GE(roles, 1);
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder was left unfilled";

  for (const char* name : {"qdeflash", "qdefind", "qdesim", "qdemanager"}) {
    if (std::string(name) == "qdemanager" && !QDE_WITH_MANAGER) continue;
    const std::string text = Unzip(stage.path() + "/usr/share/man/man1/" + name + ".1.gz");
    EXPECT_EQ(text.rfind(".TH ", 0), 0u) << name;
    for (const char* section : {".SH NAME", ".SH DESCRIPTION", ".SH PRIVILEGES", ".SH EXAMPLE"})
      EXPECT_NE(text.find(section), std::string::npos) << name << ": " << section;
  }
  for (const char* name : {"qdeflash", "qdefind"})
    EXPECT_NE(Unzip(stage.path() + "/usr/share/man/man1/" + name + ".1.gz").find(".SH EXIT STATUS"), std::string::npos)
        << name;
}

// The desktop entry and the AppStream description, as a desktop and a
// software centre read them: valid, pointing at the installed manager and its
// icon, and in exactly one of the menus' main categories.
TEST(Install, DesktopEntryAndMetainfoDescribeTheInstalledManager) {
  if (!QDE_WITH_MANAGER) GTEST_SKIP() << "built without the manager";
  ScratchDir stage;
  ASSERT_EQ(Install("/usr", stage.path()).exit_code, 0);
  const std::string share = stage.path() + "/usr/share/";
  const std::string entry = share + "applications/qdemanager.desktop";
  const RunResult valid = run_to_end({"desktop-file-validate", entry}, 10s);
  EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out + valid.err, "");
  std::ifstream in(entry);
  std::string line, exec, icon, categories;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
    if (line.rfind("Categories=", 0) == 0) categories = line.substr(11);
  }
  EXPECT_TRUE(fs::exists(stage.path() + "/usr/bin/" + exec)) << exec;
  for (const char* size : {"48x48", "128x128", "256x256"})
    EXPECT_TRUE(fs::exists(share + "icons/hicolor/" + size + "/apps/" + icon + ".png")) << size;
  const std::set<std::string> main_categories{"AudioVideo", "Audio",   "Video",    "Development", "Education",
                                              "Game",       "Graphics", "Network", "Office",      "Science",
                                              "Settings",   "System",  "Utility"};
  std::istringstream names(categories);
  std::vector<std::string> mains;
  for (std::string name; std::getline(names, name, ';');)
    if (main_categories.count(name)) mains.push_back(name);
  EXPECT_EQ(mains, std::vector<std::string>{"Network"}) << categories;

  const std::string metainfo = share + "metainfo/io.github.qdeth.qdemanager.metainfo.xml";
  const RunResult checked = run_to_end({"appstreamcli", "validate", "--no-net", metainfo}, 30s);
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  std::ifstream xml(metainfo);
  const std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<launchable type=\"desktop-id\">qdemanager.desktop</launchable>"), std::string::npos);
  EXPECT_NE(text.find("<icon type=\"stock\">" + icon + "</icon>"), std::string::npos);
  EXPECT_NE(text.find("<screenshot type=\"default\">"), std::string::npos);
}

// The programs whose low ports are fixed get cap_net_bind_service; qdesim,
// whose ports come from its command line, never does.
std::vector<std::string> CapabilityPrograms() {
  std::vector<std::string> programs{"qdeflash", "qdefind"};
  if (QDE_WITH_MANAGER) programs.push_back("qdemanager");
  return programs;
}

// Checks each installed program in bin/ with getcap.
void ExpectCapabilities(const std::string& bin, bool granted) {
  for (const auto& name : CapabilityPrograms()) {
    const RunResult caps = run_to_end({"getcap", bin + "/" + name}, 10s);
    EXPECT_EQ(caps.out.find("cap_net_bind_service=ep") != std::string::npos, granted) << name << ": " << caps.out;
  }
  const RunResult sim = run_to_end({"getcap", bin + "/qdesim"}, 10s);
  EXPECT_EQ(sim.exit_code, 0) << sim.err;
  EXPECT_EQ(sim.out, "") << "qdesim must have no capability";
}

// Without DESTDIR the capability step acts: as root it grants the capability,
// otherwise it says how to.
TEST(Install, LowPortCapabilityIsGrantedAsRoot) {
  ScratchDir prefix;
  const RunResult install = Install(prefix.path(), "");
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
  const std::string bin = prefix.path() + "/bin";
  for (const auto& name : CapabilityPrograms()) {
    const std::string said =
        geteuid() == 0 ? "Granted cap_net_bind_service to " : "sudo setcap cap_net_bind_service=ep ";
    EXPECT_NE(install.out.find(said + bin + "/" + name), std::string::npos) << install.out;
  }
  EXPECT_EQ(install.out.find(bin + "/qdesim needs root"), std::string::npos) << install.out;
  EXPECT_EQ(install.out.find("cap_net_bind_service to " + bin + "/qdesim"), std::string::npos) << install.out;
  ExpectCapabilities(bin, geteuid() == 0);
}

// The Debian package, made once for the suite as a packager would make it.
class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new ScratchDir;
    const RunResult pack = run_to_end(
        {QDE_CPACK, "--config", std::string(QDE_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B", out_->path()},
        180s);
    pack_log_ = pack.out + pack.err;
    for (const auto& entry : fs::directory_iterator(out_->path()))
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(deb_.empty()) << pack_log_; }

  static std::string Field(const char* name) { return run_to_end({"dpkg-deb", "--field", deb_, name}, 10s).out; }

  static ScratchDir* out_;
  static std::string deb_, pack_log_;
};
ScratchDir* Package::out_ = nullptr;
std::string Package::deb_, Package::pack_log_;

TEST_F(Package, HoldsTheToolkitAndNamesItsDependencies) {
  const RunResult contents = run_to_end({"dpkg-deb", "--contents", deb_}, 20s);
  std::vector<std::string> files;
  std::istringstream lines(contents.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::string path = line.substr(line.find("./") + 1);
    if (path.back() != '/') files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  // What `cmake --install` installs, and what only a Debian package has.
  std::vector<std::string> expected = ExpectedFiles("/usr");
  expected.insert(expected.end(), {"/usr/share/doc/qdeth/changelog.Debian.gz", "/usr/share/lintian/overrides/qdeth"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  EXPECT_EQ(Field("Package"), "qdeth\n");
  const std::string depends = Field("Depends");
  // The capability is granted when the package is installed; the rest comes
  // from the libraries the programs link.
  std::vector<std::string> needed{"libcap2-bin", "libc6", "libstdc++6", "zlib1g"};
  if (QDE_WITH_MANAGER) needed.insert(needed.end(), {"libwxgtk3.2-1", "libwxbase3.2-1", "libgtk-3-0"});
  for (const auto& package : needed) {
    const bool listed = depends.find(package + " ") != std::string::npos ||
                        depends.find(package + ",") != std::string::npos ||
                        depends.find(package + "\n") != std::string::npos;
    EXPECT_TRUE(listed) << package << " missing from: " << depends;
  }
  EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
}

// The licence as Debian's machine-readable copyright file carries it, word for
// word, and the changelog of the package's version.
TEST_F(Package, CarriesTheLicenceAndItsChangelog) {
  // A file of the package's, through a filter.
  auto member = [](const std::string& path, const std::string& filter) {
    const std::string unpack = "dpkg-deb --fsys-tarfile \"$0\" | tar -xO \"$1\" | ";
    return run_to_end({"sh", "-c", unpack + filter, deb_, "." + path}, 20s).out;
  };
  const std::string copyright = member("/usr/share/doc/qdeth/copyright", "cat");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
      << copyright;
  const auto body = copyright.find("License: Expat\n");
  ASSERT_NE(body, std::string::npos) << copyright;
  std::istringstream lines(copyright.substr(body + 15));
  std::string text;
  for (std::string line; std::getline(lines, line);) text += (line == " ." ? "" : line.substr(1)) + "\n";
  std::ifstream in(std::string(QDE_SOURCE_DIR) + "/LICENSE");
  const std::string licence((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, licence.substr(licence.find("Permission is hereby granted")));

  const std::string version = Field("Version");
  ASSERT_FALSE(version.empty());
  const std::string changelog = member("/usr/share/doc/qdeth/changelog.Debian.gz", "gzip -dc");
  EXPECT_EQ(changelog.rfind("qdeth (" + version.substr(0, version.size() - 1) + ") ", 0), 0u) << changelog;
}

// What Debian's own checker says of the package: no error, no warning, and
// for the hardened build (not the sanitized debug one) no note either, the
// level where its hardening tags are.
TEST_F(Package, LintianFindsNothing) {
  const RunResult lint =
      QDE_HARDENED ? run_to_end({"lintian", "--display-info", "--fail-on", "error,warning,info", deb_}, 180s)
                   : run_to_end({"lintian", "--fail-on", "error,warning", deb_}, 180s);
  EXPECT_TRUE(lint.finished);
  EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out, "");
}

// The package's own postinst, run as dpkg runs it after unpacking, but in a
// private mount namespace where /usr/bin is the unpacked package's.
TEST_F(Package, PostinstGrantsTheCapabilityToTheFixedPortProgramsOnly) {
  QDE_REQUIRE_(geteuid() == 0 ? "" : "running the postinst needs root");
  ScratchDir dir;
  const std::string root = dir.path() + "/root", script = dir.path() + "/postinst";
  ASSERT_EQ(run_to_end({"dpkg-deb", "--extract", deb_, root}, 20s).exit_code, 0);
  ASSERT_EQ(run_to_end({"sh", "-c", "dpkg-deb --info \"$0\" postinst > \"$1\"", deb_, script}, 10s).exit_code, 0);
  const RunResult configure = run_to_end({"unshare", "--mount", "sh", "-c",
                                          "script=$1; PATH=/usr/sbin:/usr/bin:/sbin:/bin; "
                                          "mount --bind \"$0\" /usr/bin && set -- configure && . \"$script\"",
                                          root + "/usr/bin", script},
                                         20s);
  EXPECT_EQ(configure.exit_code, 0) << configure.out << configure.err;
  ExpectCapabilities(root + "/usr/bin", true);
}

}  // namespace
}  // namespace qde::testing
