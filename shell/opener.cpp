#include "shell/opener.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "shell/glib_handle.h"
#include "shell/log_text.h"
#include "shell/private_files.h"

extern char** environ;

namespace orvane::shell {
namespace {

std::string read_file(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool in_container() {
  if (access("/.dockerenv", F_OK) == 0 || access("/run/.containerenv", F_OK) == 0) return true;
  const char* container = std::getenv("container");
  return container != nullptr && *container != '\0';
}

bool is_windows_subsystem() {
  return mentions_microsoft(read_file("/proc/sys/kernel/osrelease"),
                            read_file("/proc/sys/kernel/version")) &&
         !in_container();
}

bool contains_microsoft(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("microsoft") != std::string::npos;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// `list` (WSLENV's value: names with optional "/flags", separated by ':') without empty items and
// items for `name`, then `name`.
std::string wslenv_naming(std::string_view list, std::string_view name) {
  std::string out;
  while (!list.empty()) {
    const auto end = list.find(':');
    const std::string_view item = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (item.empty() || item.substr(0, item.find('/')) == name) continue;
    out.append(item).append(":");
  }
  return out.append(name);
}

}  // namespace

std::vector<std::string> launcher_environment(const std::vector<std::string>& inherited,
                                              const Launcher& launcher) {
  if (!launcher.environment) return inherited;
  const std::string& entry = *launcher.environment;
  const std::string name = entry.substr(0, entry.find('='));
  constexpr std::string_view kWslenv = "WSLENV=";
  std::vector<std::string> environment;
  std::string_view wslenv;
  for (const auto& inherited_entry : inherited) {
    if (starts_with(inherited_entry, name + "=")) continue;
    if (starts_with(inherited_entry, kWslenv)) {
      wslenv = std::string_view(inherited_entry).substr(kWslenv.size());
      continue;
    }
    environment.push_back(inherited_entry);
  }
  environment.push_back(entry);
  environment.push_back(std::string(kWslenv) + wslenv_naming(wslenv, name));
  return environment;
}

bool mentions_microsoft(std::string_view kernel_release, std::string_view kernel_version) {
  return contains_microsoft(kernel_release) || contains_microsoft(kernel_version);
}

std::vector<Launcher> launchers_for(std::string_view address, bool windows_subsystem) {
  const std::string text(address);
  std::vector<Launcher> launchers;
  if (windows_subsystem) {
    // The address reaches PowerShell as data, never as part of the command text.
    launchers.push_back(
        Launcher{"powershell.exe",
                 {"-NoProfile", "-NonInteractive", "-Command",
                  "Start-Process -FilePath $env:" + std::string(kPowerShellAddressVariable)},
                 std::string(kPowerShellAddressVariable) + "=" + text});
  }
  launchers.push_back(Launcher{"xdg-open", {text}, std::nullopt});
  launchers.push_back(Launcher{"gio", {"open", text}, std::nullopt});
  launchers.push_back(Launcher{"gnome-open", {text}, std::nullopt});
  launchers.push_back(Launcher{"kde-open", {"--", text}, std::nullopt});
  return launchers;
}

Result<void, std::string> spawn_detached(const Launcher& launcher) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launcher.program.c_str()));
  for (const auto& argument : launcher.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> inherited;
  for (char** entry = environ; *entry != nullptr; ++entry) inherited.emplace_back(*entry);
  const std::vector<std::string> environment = launcher_environment(inherited, launcher);
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the launcher from an intermediate child that
  // exits at once: the launcher is never our child, and a failed exec comes back as the error.
  // Its standard streams lead to /dev/null, it gets a session of its own, and the player's
  // file-creation mask (this process keeps a private one, see private_files.h).
  GErrorPtr error;
  const gboolean started = g_spawn_async(
      nullptr, argv.data(), envp.data(),
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      [](gpointer) {
        setsid();
        restore_player_mask();
      },
      nullptr, nullptr, out(error));
  if (!started)
    return unexpected(launcher.program + ": " + (error ? error->message : "not started"));
  return {};
}

Result<void, std::string> open_external(std::string_view address,
                                        const std::optional<std::string>& program) {
  if (program) return spawn_detached(Launcher{*program, {std::string(address)}, std::nullopt});
  Result<void, std::string> last = unexpected(std::string("no launcher to try"));
  for (const auto& launcher : launchers_for(address, is_windows_subsystem())) {
    last = spawn_detached(launcher);
    if (last) return last;
  }
  return last;
}

}  // namespace orvane::shell
