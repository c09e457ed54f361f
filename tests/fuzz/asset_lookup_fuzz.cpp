// Own-origin requests for any address: the built-in table always answers (it holds the launch
// page), and no nonce placeholder ever reaches a served body.

#include <cstdint>
#include <string>

#include "assets/asset_service.h"
#include "launcher/descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const assets::ContentSecurityPolicy policy = content_security_policy("game.orvane.test");
  const std::string_view address(reinterpret_cast<const char*>(data), size);

  std::uint64_t next = 1;
  const assets::AssetTables tables{assets::kAssetTable, assets::kPageHashTable};
  const auto found = assets::lookup(tables, assets::request_path(address, "orvane://localhost"),
                                    policy, [&] { return next++; });
  if (!found.asset) __builtin_trap();
  if (found.asset->body.find("__ORVANE_STYLE_NONCE__") != std::string::npos) __builtin_trap();
  const auto response = assets::respond(found, "https://game.orvane.test");
  if (response.status != 200) __builtin_trap();
  return 0;
}
