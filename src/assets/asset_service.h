#pragma once

// The own origin's answers: which asset a request gets, its content type, and the content
// security policy of HTML pages with fresh nonces. Pure functions of the request address, the
// tables and the descriptor's policy; the random source is passed in.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_table.h"
#include "base/result.h"
#include "shell/scheme_request.h"
#include "url/url.h"

namespace orvane::assets {

struct AssetTables {
  std::span<const StoredAsset> assets;
  std::span<const PageHashes> hashes;
};

// A fresh nonce, or why none could be made.
using NonceSource = std::function<Result<std::uint64_t, std::string>()>;

// 8 bytes from the kernel's random source.
Result<std::uint64_t, std::string> random_nonce();

// The path of a request address: what follows `own_origin` before any '?' or '#'; "" when the
// address does not start with the own origin.
std::string request_path(std::string_view address, std::string_view own_origin);

struct ServedAsset {
  std::string body;
  std::string content_type;
  std::optional<std::string> policy;  // HTML only
};

struct Lookup {
  std::string working_path;  // P: decoded, without one trailing and one leading '/'
  std::optional<ServedAsset> asset;  // absent: not found
  // Set when the asset was found but could not be served (no nonce could be made).
  std::optional<std::string> failure;
};

Lookup lookup(const AssetTables& tables, std::string_view request_path,
              const std::optional<std::string>& content_security_policy,
              const NonceSource& next_nonce);

// The type of a response body, from the working path and a look at the body itself.
std::string content_type(std::string_view working_path, std::string_view body);

// The policy of one HTML response: `text` gets a fresh nonce for each placeholder occurrence,
// and the policy gets those nonces and the page's recorded hashes.
// Fails when the nonce source does.
Result<std::string, std::string> policy_for_page(std::string_view content_security_policy,
                                                 std::string& text,
                                                 std::span<const HashSource> hashes,
                                                 const NonceSource& next_nonce);

// scheme://host[:port] of a start address; "null" for data: addresses or addresses without host.
std::string window_origin(const url::Url& start_address);

// The whole answer to a request, as the engine will get it.
shell::SchemeResponse respond(const Lookup& lookup, std::string_view window_origin);

// Inflates a Brotli stream; nullopt when it is not a valid one.
std::optional<std::string> decompress(std::span<const std::uint8_t> brotli);

}  // namespace orvane::assets
