#pragma once

// The build-time description of an application that the shell runs: identity, configuration,
// package information and default window icon. Plain data, no toolkit types, so
// an application can build and test it without a display. Read-only once the shell owns it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "semver/semver.h"

namespace orvane::shell {

struct AppSection {
  std::vector<std::string> windows;  // labels of windows the shell opens by itself
  bool tray_icon = false;
  bool global_page_api = false;  // expose the page API as a global object in pages
  bool identifier_as_toolkit_id = false;
};

// One directive of a content security policy: its name and its sources, in order.
struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
  bool operator==(const PolicyDirective&) const = default;
};

// A content security policy as its directives, each name once; empty means no policy. Kept as
// data so that whoever serves pages adds its own sources without parsing text again.
using ContentSecurityPolicy = std::vector<PolicyDirective>;

struct SecuritySection {
  ContentSecurityPolicy content_security_policy;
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

// Straight RGBA, 8 bits a channel, alpha not premultiplied, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Descriptor {
  AppConfig config;
  PackageInfo package_info;
  std::optional<RgbaImage> default_window_icon;
};

}  // namespace orvane::shell
