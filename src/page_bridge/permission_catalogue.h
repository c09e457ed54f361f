#pragma once

// The permission records of every command group. Carried with the access policy for
// completeness; judging a request never reads them.

#include <string>
#include <vector>

namespace orvane::bridge {

struct Permission {
  std::string identifier;  // e.g. "allow-exit"
  std::string description;
  std::vector<std::string> allow;  // commands it allows
  std::vector<std::string> deny;   // commands it denies
};

struct PermissionGroup {
  std::string name;  // e.g. "core:window", "process"
  std::vector<Permission> permissions;
};

using PermissionCatalogue = std::vector<PermissionGroup>;

PermissionCatalogue build_permission_catalogue();

}  // namespace orvane::bridge
