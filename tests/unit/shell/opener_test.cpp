// The external opener: the launcher list, subsystem detection, and real detached starts.

#include "shell/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

TEST(Launchers, OrderAndArgumentsWithoutSubsystem) {
  const std::string address = "https://other.test/a b?$(x)";
  EXPECT_EQ(launchers_for(address, false),
            (std::vector<Launcher>{{"xdg-open", {address}, std::nullopt},
                                   {"gio", {"open", address}, std::nullopt},
                                   {"gnome-open", {address}, std::nullopt},
                                   {"kde-open", {"--", address}, std::nullopt}}));
}

TEST(Launchers, PowerShellFirstWithTheAddressOutsideTheCommand) {
  const std::string address = "https://x.test/'; Remove-Item C:\\ #";
  const auto launchers = launchers_for(address, true);
  ASSERT_EQ(launchers.size(), 5u);
  const Launcher& powershell = launchers.front();
  EXPECT_EQ(powershell.program, "powershell.exe");
  ASSERT_EQ(powershell.arguments.size(), 4u);
  EXPECT_EQ(powershell.arguments[0], "-NoProfile");
  EXPECT_EQ(powershell.arguments[1], "-NonInteractive");
  EXPECT_EQ(powershell.arguments[2], "-Command");
  EXPECT_EQ(powershell.arguments[3].find(address), std::string::npos);
  EXPECT_NE(powershell.arguments[3].find("Start-Process"), std::string::npos);
  EXPECT_EQ(powershell.environment, "DESKTOP_OPEN_ADDRESS=" + address);
  EXPECT_EQ(launchers[1].program, "xdg-open");
  EXPECT_FALSE(launchers[1].environment.has_value());
}

struct EnvironmentCase {
  const char* name;
  std::vector<std::string> inherited;
  std::optional<std::string> entry;
  std::vector<std::string> expected;
};

const EnvironmentCase kEnvironmentCases[] = {
    {"NoEntryKeepsTheEnvironment",
     {"HOME=/home/a", "WSLENV=X/p"},
     std::nullopt,
     {"HOME=/home/a", "WSLENV=X/p"}},
    {"EntryAndAWslenvNamingIt",
     {"HOME=/home/a"},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"HOME=/home/a", "DESKTOP_OPEN_ADDRESS=https://a.test/", "WSLENV=DESKTOP_OPEN_ADDRESS"}},
    {"AppendedToAnExistingWslenv",
     {"WSLENV=USERPROFILE/p:TERM", "HOME=/home/a"},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"HOME=/home/a", "DESKTOP_OPEN_ADDRESS=https://a.test/",
      "WSLENV=USERPROFILE/p:TERM:DESKTOP_OPEN_ADDRESS"}},
    {"InheritedAddressReplaced",
     {"DESKTOP_OPEN_ADDRESS=https://evil.test/", "HOME=/home/a", "DESKTOP_OPEN_ADDRESS="},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"HOME=/home/a", "DESKTOP_OPEN_ADDRESS=https://a.test/", "WSLENV=DESKTOP_OPEN_ADDRESS"}},
    {"WslenvNamingItWithFlagsOnce",
     {"WSLENV=DESKTOP_OPEN_ADDRESS/p:A::DESKTOP_OPEN_ADDRESS"},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"DESKTOP_OPEN_ADDRESS=https://a.test/", "WSLENV=A:DESKTOP_OPEN_ADDRESS"}},
    {"SimilarNamesKept",
     {"DESKTOP_OPEN_ADDRESSES=x", "WSLENV=DESKTOP_OPEN_ADDRESSES"},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"DESKTOP_OPEN_ADDRESSES=x", "DESKTOP_OPEN_ADDRESS=https://a.test/",
      "WSLENV=DESKTOP_OPEN_ADDRESSES:DESKTOP_OPEN_ADDRESS"}},
    {"EmptyWslenv",
     {"WSLENV="},
     "DESKTOP_OPEN_ADDRESS=https://a.test/",
     {"DESKTOP_OPEN_ADDRESS=https://a.test/", "WSLENV=DESKTOP_OPEN_ADDRESS"}},
};

class LauncherEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(LauncherEnvironment, HasOneAddressThatWslenvNames) {
  const EnvironmentCase& c = GetParam();
  EXPECT_EQ(launcher_environment(c.inherited, Launcher{"powershell.exe", {}, c.entry}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherEnvironment, ::testing::ValuesIn(kEnvironmentCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                           return std::string(info.param.name);
                         });

// The PowerShell launcher as built for the subsystem gets exactly one address, its own.
TEST(Launchers, PowerShellEnvironmentOnTheSubsystem) {
  const auto launchers = launchers_for("https://a.test/", true);
  const auto environment = launcher_environment(
      {"DESKTOP_OPEN_ADDRESS=https://inherited.test/", "WSLENV=TERM"}, launchers.front());
  EXPECT_EQ(environment, (std::vector<std::string>{"DESKTOP_OPEN_ADDRESS=https://a.test/",
                                                   "WSLENV=TERM:DESKTOP_OPEN_ADDRESS"}));
}

TEST(Launchers, SubsystemDetection) {
  EXPECT_TRUE(mentions_microsoft("5.15.153.1-microsoft-standard-WSL2", ""));
  EXPECT_TRUE(mentions_microsoft("4.4.0-19041-Microsoft", ""));
  EXPECT_TRUE(mentions_microsoft("6.1.0", "#1 SMP MICROSOFT Wed"));
  EXPECT_FALSE(mentions_microsoft("6.1.0-28-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.119-1"));
  EXPECT_FALSE(mentions_microsoft("", ""));
}

class SpawnDetached : public ::testing::Test {
 protected:
  // A launcher script that records its arguments and its parent process id, one per line.
  fs::path recorder(const std::string& name, const std::string& extra = "") {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "out=\"" << (dir_ / (name + ".out")).string() << "\"\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                        << "ps -o ppid= -p $$ | tr -d ' ' >> \"$out.tmp\"\n"
                        << "ps -o sid= -p $$ | tr -d ' ' >> \"$out.tmp\"\n"
                        << "mv \"$out.tmp\" \"$out\"\n"
                        << extra;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  std::vector<std::string> wait_for_lines(const std::string& name) {
    const fs::path out = dir_ / (name + ".out");
    for (int i = 0; i < 500 && !fs::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing::ScratchDirectory scratch_;
  const fs::path dir_ = scratch_.path();
};

TEST_F(SpawnDetached, PassesTheAddressAsOneArgumentAndLeavesNoChild) {
  const fs::path program = recorder("launcher");
  const std::string address = "https://x.test/?q=$(touch pwned)&r=`id`;echo hi";
  auto started = spawn_detached(Launcher{program.string(), {"--", address}, std::nullopt});
  ASSERT_TRUE(started.has_value()) << started.error();

  const auto lines = wait_for_lines("launcher");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "--");
  EXPECT_EQ(lines[1], address);
  EXPECT_NE(lines[2], std::to_string(getpid())) << "the launcher must not be our child";
  EXPECT_NE(lines[3], std::to_string(getsid(0))) << "the launcher must run in its own session";
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));

  // The intermediate process has been reaped and the launcher was never ours: no child remains.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(SpawnDetached, ReportsAProgramThatCannotStart) {
  auto missing =
      spawn_detached(Launcher{(dir_ / "no-such-launcher").string(), {"x"}, std::nullopt});
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos)
      << missing.error();

  const fs::path not_executable = dir_ / "plain-file";
  std::ofstream(not_executable) << "not a program\n";
  auto refused = spawn_detached(Launcher{not_executable.string(), {"x"}, std::nullopt});
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("Permission denied"), std::string::npos) << refused.error();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(SpawnDetached, ReturnsWhileALongLauncherKeepsRunning) {
  // The launcher writes its process id, then becomes a 30 s sleep under that same id.
  const fs::path program = dir_ / "slow";
  const fs::path out = dir_ / "slow.out";
  std::ofstream(program) << "#!/bin/sh\necho $$ > \"" << out.string() << ".tmp\"\nmv \""
                         << out.string() << ".tmp\" \"" << out.string() << "\"\nexec sleep 30\n";
  fs::permissions(program, fs::perms::owner_all);

  auto started = std::async(std::launch::async, [&program] {
    return spawn_detached(Launcher{program.string(), {"addr"}, std::nullopt});
  });
  const auto lines = wait_for_lines("slow");
  ASSERT_EQ(lines.size(), 1u) << "the launcher did not start";
  const pid_t launcher = std::stoi(lines[0]);
  // Had the start waited for the launcher to end, it would still be waiting now.
  const bool returned = started.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  kill(launcher, SIGKILL);  // only the process this test started, by its id
  ASSERT_TRUE(returned) << "spawn_detached waited for the launcher to end";
  EXPECT_TRUE(started.get().has_value());
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(SpawnDetached, EnvironmentEntryReachesOnlyThatLauncher) {
  const fs::path program = dir_ / "env-launcher";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$DESKTOP_OPEN_ADDRESS\" > \""
                         << (dir_ / "env.out.tmp").string() << "\"\nmv \""
                         << (dir_ / "env.out.tmp").string() << "\" \""
                         << (dir_ / "env.out").string() << "\"\n";
  fs::permissions(program, fs::perms::owner_all);
  ASSERT_TRUE(
      spawn_detached(Launcher{program.string(), {}, "DESKTOP_OPEN_ADDRESS=https://a.test/"}));
  const auto lines = wait_for_lines("env");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "https://a.test/");
  EXPECT_EQ(std::getenv("DESKTOP_OPEN_ADDRESS"), nullptr);
}

}  // namespace
}  // namespace orvane::shell
