#include "assets/asset_service.h"

#include <brotli/decode.h>

#include <memory>
#include <utility>

#include "assets/content_type.h"
#include "url/percent_decoding.h"
#include "utf8/utf8.h"

namespace orvane::assets {
namespace {

// The inflated text grows in steps of this size, decoded straight into the string.
constexpr std::size_t kInflateStep = 16384;

std::span<const HashSource> hashes_of(const AssetTables& tables, std::string_view key) {
  for (const auto& page : tables.hashes) {
    if (page.key == key) return page.sources;
  }
  return {};
}

std::optional<std::string> stored(const AssetTables& tables, std::string_view key) {
  for (const auto& asset : tables.assets) {
    if (asset.key == key) return decompress(asset.brotli);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> decompress(std::span<const std::uint8_t> brotli) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t written = 0;
  size_t available_in = brotli.size();
  const std::uint8_t* next_in = brotli.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    out.resize(written + kInflateStep);
    size_t available_out = kInflateStep;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + written);
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    written += kInflateStep - available_out;
  }
  out.resize(written);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::string request_path(std::string_view address, std::string_view own_origin) {
  address = address.substr(0, address.find_first_of("?#"));
  if (address.substr(0, own_origin.size()) != own_origin) return {};
  return std::string(address.substr(own_origin.size()));
}

Lookup lookup(const AssetTables& tables, std::string_view path, const ContentSecurityPolicy& policy,
              const NonceSource& next_nonce) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = utf8::make_valid(url::percent_decode(path));
  Lookup result;
  if (decoded.empty()) {
    result.working_path = "index.html";
  } else {
    result.working_path = decoded.front() == '/' ? decoded.substr(1) : std::move(decoded);
  }

  const std::string& p = result.working_path;
  for (const std::string& candidate :
       {p, p + ".html", p + "/index.html", std::string("index.html")}) {
    const std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
    auto content = stored(tables, key);
    if (!content) continue;

    ServedAsset asset;
    asset.body = std::move(*content);
    if (key.ends_with(".html") && !policy.empty()) {
      asset.body = utf8::make_valid(std::move(asset.body));
      auto header = policy_for_page(policy, asset.body, hashes_of(tables, key), next_nonce);
      if (!header) {
        result.failure = "could not make a nonce for " + key + ": " + header.error();
        return result;
      }
      asset.policy = std::move(*header);
    }
    asset.content_type = content_type(p, asset.body);
    result.asset = std::move(asset);
    return result;
  }
  return result;
}

std::string window_origin(const url::Url& start_address) {
  const auto& host = start_address.host();
  if (start_address.scheme() == "data" || !host) return "null";
  std::string origin = start_address.scheme() + "://" + *host;
  if (start_address.port()) origin += ":" + std::to_string(*start_address.port());
  return origin;
}

shell::SchemeResponse respond(Lookup lookup, std::string_view window_origin) {
  shell::SchemeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(window_origin));
  if (lookup.failure) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = std::move(*lookup.failure);
    return response;
  }
  if (!lookup.asset) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: " + lookup.working_path;
    return response;
  }
  response.status = 200;
  response.content_type = std::move(lookup.asset->content_type);
  if (lookup.asset->policy) {
    response.headers.emplace_back("Content-Security-Policy", std::move(*lookup.asset->policy));
  }
  response.body = std::move(lookup.asset->body);
  return response;
}

}  // namespace orvane::assets
