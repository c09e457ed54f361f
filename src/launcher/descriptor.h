#pragma once

// The client's application descriptor: every build-time value of the application, and the part
// of it the shell is given.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/policy_header.h"
#include "base/result.h"
#include "build_settings.h"
#include "page_bridge/access_policy.h"
#include "semver/semver.h"
#include "shell/descriptor.h"

namespace orvane {

inline constexpr std::string_view kIdentifier = "fr.orvane.rorivedavu";
inline constexpr std::string_view kProductName = "Orvane Curulix — Rizedadodo Française";

// The five directives of the own origin's content security policy.
assets::ContentSecurityPolicy content_security_policy(std::string_view game_host);

struct AppSection {
  std::vector<std::string> windows;  // labels of windows opened without a set-up step
  bool tray_icon = false;
  bool global_page_api = false;  // expose the page API as a global object in pages
  bool identifier_as_toolkit_id = false;
};

struct SecuritySection {
  assets::ContentSecurityPolicy content_security_policy;
  std::optional<std::string> development_policy;
  bool keep_served_policy_as_written = false;
  bool freeze_object_prototype = false;
  bool local_file_scheme = false;
  std::vector<std::string> local_file_scope;
  bool message_isolation = false;
};

struct BuildSection {
  std::string frontend_directory;
  std::optional<std::string> development_server;
};

struct PackagingSection {
  std::vector<std::string> icon_files;
};

struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::optional<std::string> executable_name;
  AppSection app;
  SecuritySection security;
  BuildSection build;
  PackagingSection packaging;
  // Per-facility settings by facility name; none are configured.
  std::vector<std::pair<std::string, std::string>> plugin_settings;
};

struct PackageInfo {
  std::string name;
  semver::Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct DescriptorError {
  std::string what;
};

// Everything the client is built with. The access policy goes to the page bridge.
struct ClientDescriptor {
  AppConfig config;
  PackageInfo package_info;
  std::optional<shell::RgbaImage> default_window_icon;
  bridge::AccessPolicy access_policy;
};

// What of the descriptor the shell reads.
shell::Descriptor shell_descriptor(const ClientDescriptor& client);

// Fails only when a build constant does not parse.
Result<ClientDescriptor, DescriptorError> build_descriptor(std::string_view game_host);

}  // namespace orvane
