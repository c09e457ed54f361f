#pragma once

// The own origin's answers: which asset a request gets and the response the engine is given.
// Pure functions of the request address, the tables and the descriptor's policy; the random
// source is passed in. The policy header is in policy_header.h, the body's type in
// content_type.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_table.h"
#include "assets/policy_header.h"
#include "shell/scheme_request.h"
#include "url/url.h"

namespace orvane::assets {

struct AssetTables {
  std::span<const StoredAsset> assets;
  std::span<const PageHashes> hashes;
};

// The path of a request address: what follows `own_origin` before any '?' or '#'; "" when the
// address does not start with the own origin.
std::string request_path(std::string_view address, std::string_view own_origin);

struct ServedAsset {
  std::string body;
  std::string content_type;
  std::optional<std::string> policy;  // HTML only
};

struct Lookup {
  std::string working_path;          // P: decoded, without one trailing and one leading '/'
  std::optional<ServedAsset> asset;  // absent: not found
  // Set when the asset was found but could not be served (no nonce could be made).
  std::optional<std::string> failure;
};

// An empty `policy` serves HTML pages as they are stored, placeholders and all.
Lookup lookup(const AssetTables& tables, std::string_view request_path,
              const ContentSecurityPolicy& policy, const NonceSource& next_nonce);

// scheme://host[:port] of a start address; "null" for data: addresses or addresses without host.
std::string window_origin(const url::Url& start_address);

// The whole answer to a request, as the engine will get it. Takes the lookup so that the body
// moves into the response instead of being copied.
shell::SchemeResponse respond(Lookup lookup, std::string_view window_origin);

// Inflates a Brotli stream; nullopt when it is not a valid one.
std::optional<std::string> decompress(std::span<const std::uint8_t> brotli);

}  // namespace orvane::assets
