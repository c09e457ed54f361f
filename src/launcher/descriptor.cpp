#include "launcher/descriptor.h"

#include <cstdint>
#include <span>

#include "semver/semver.h"

namespace orvane {

// Drawn at build time (tools/icon_raster): kWindowIconSize squared pixels of RGBA.
extern const int kWindowIconSize;
extern const std::span<const std::uint8_t> kWindowIconRgba;

assets::ContentSecurityPolicy content_security_policy(std::string_view game_host) {
  return {
      {"default-src", {"'self'"}},
      {"connect-src", {"https://" + std::string(game_host)}},
      {"img-src", {"'self'", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'", "'unsafe-inline'"}},
  };
}

Result<ClientDescriptor, DescriptorError> build_descriptor(std::string_view game_host) {
  auto policy = bridge::resolve_access_policy(game_host);
  if (!policy) return unexpected(DescriptorError{policy.error()});
  ClientDescriptor client;
  client.access_policy = std::move(*policy);

  AppConfig& config = client.config;
  config.identifier = kIdentifier;
  config.product_name = kProductName;
  config.version = kVersion;
  config.app.global_page_api = true;
  // One instance per player: a second launch hands over to the running one instead of opening
  // the same web data, which two engine instances would overwrite each other's writes in.
  config.app.identifier_as_toolkit_id = true;
  config.security.content_security_policy = content_security_policy(game_host);
  config.build.frontend_directory = "../dist";
  config.packaging.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                 "icons/icon.icns", "icons/icon.ico"};

  auto version = semver::parse(kVersion);
  if (!version) return unexpected(DescriptorError{"version " + std::string(kVersion)});
  client.package_info = PackageInfo{
      .name = std::string(kProductName),
      .version = *version,
      .authors = "Orvane Curulix",
      .description = "Client natif d'Orvane Curulix : Rizedadodo Française",
      .package_name = "orvane-republique",
  };

  client.default_window_icon =
      shell::RgbaImage{kWindowIconSize, kWindowIconSize,
                       std::vector<std::uint8_t>(kWindowIconRgba.begin(), kWindowIconRgba.end())};
  return client;
}

shell::Descriptor shell_descriptor(const ClientDescriptor& client) {
  return shell::Descriptor{client.config.identifier, client.config.product_name,
                           client.config.app.identifier_as_toolkit_id, client.default_window_icon};
}

}  // namespace orvane
