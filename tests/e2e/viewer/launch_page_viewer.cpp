// A test-only program, never shipped: one window on the own origin's launch page, served by the
// client's own asset service and shell, so the end-to-end tests can watch the launch page work
// in the real engine with its real policy header.
//
//   launch_page_viewer [--stale-hash]
//
// --stale-hash serves the page with a script hash that does not match its script, as a build
// with an out-of-date hash table would. The program ends when its window is closed.

#include <cstdlib>
#include <string_view>

#include "assets/asset_service.h"
#include "assets/own_origin.h"
#include "build_settings.h"
#include "launcher/descriptor.h"
#include "shell/app.h"
#include "shell/webview_window.h"

namespace {

using namespace orvane;

constexpr assets::HashSource kStaleHash[] = {
    {assets::HashSource::Kind::kScript, "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='"}};
constexpr assets::PageHashes kStaleHashTable[] = {{"/index.html", kStaleHash}};

}  // namespace

int main(int argc, char** argv) {
  const bool stale = argc > 1 && std::string_view(argv[1]) == "--stale-hash";

  auto descriptor = build_descriptor(kGameHost);
  if (!descriptor) return 101;
  descriptor->config.identifier = "fr.orvane.rorivedavu.launch-page-viewer";

  shell::AppBuilder builder;
  const std::string origin = "https://" + std::string(kGameHost);
  assets::install_own_origin(
      builder, origin, descriptor->config.security.content_security_policy,
      assets::AssetTables{
          assets::kAssetTable,
          stale ? std::span<const assets::PageHashes>(kStaleHashTable) : assets::kPageHashTable});
  builder.setup([](shell::App& app) -> Result<void, std::string> {
    auto start = url::parse("orvane://localhost/");
    auto window = shell::WebviewWindowBuilder(app, "main", *start)
                      .title("Launch page viewer")
                      .inner_size(1024, 720)
                      .build();
    if (!window) return unexpected(window.error());
    return {};
  });
  auto app = builder.build(shell_descriptor(*descriptor));
  if (!app) return 101;
  return shell::run(*app, [](shell::App&, shell::RunEvent) {});
}
