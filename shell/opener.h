#pragma once

// Hands an address to the desktop's default handler by starting the first launcher program that
// can be started. The address always travels as one argument (or, for PowerShell, in an
// environment variable): no shell ever parses it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::shell {

struct Launcher {
  std::string program;
  std::vector<std::string> arguments;
  // Extra environment entry ("NAME=value") for this launcher only.
  std::optional<std::string> environment;
  bool operator==(const Launcher&) const = default;
};

// The environment variable through which PowerShell receives the address.
inline constexpr std::string_view kPowerShellAddressVariable = "DESKTOP_OPEN_ADDRESS";

// The launchers to try for `address`, in order. `windows_subsystem` adds PowerShell first.
std::vector<Launcher> launchers_for(std::string_view address, bool windows_subsystem);

// The environment a launcher starts with: `inherited` ("NAME=value" entries) without any entry of
// the launcher's own variable, then that variable, and a WSLENV that names it, kept in the
// existing WSLENV's list when there is one: on Microsoft's Linux subsystem, only the variables
// WSLENV names reach a Windows program such as PowerShell.
std::vector<std::string> launcher_environment(const std::vector<std::string>& inherited,
                                              const Launcher& launcher);

// Whether kernel texts (osrelease, version) name Microsoft's Linux subsystem, in any case.
bool mentions_microsoft(std::string_view kernel_release, std::string_view kernel_version);

// Starts `launcher` fully detached: double fork, setsid, standard streams on /dev/null. Returns
// once the program has started (or failed to), never waiting for it to end; leaves no child.
Result<void, std::string> spawn_detached(const Launcher& launcher);

// Opens `address` with `program` when given, else with the first launcher that starts. Fails
// with the last start error when none starts.
Result<void, std::string> open_external(std::string_view address,
                                        const std::optional<std::string>& program = std::nullopt);

}  // namespace orvane::shell
