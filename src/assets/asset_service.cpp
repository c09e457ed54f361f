#include "assets/asset_service.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "mime/content_signature.h"
#include "mime/sniffing.h"
#include "shell/random_bytes.h"
#include "url/percent_encoding.h"

namespace orvane::assets {
namespace {

using Directive = std::pair<std::string, std::vector<std::string>>;

std::string valid_utf8(std::string text) {
  std::string repaired;
  return url::internal::replace_invalid_utf8(text, repaired) ? text : repaired;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kWhite = " \t\n\f\r";
  const auto first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

// Directives in their first-seen order; a repeated name replaces the earlier sources.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  while (true) {
    const auto semicolon = policy.find(';');
    const std::string_view piece = trim(policy.substr(0, semicolon));
    if (!piece.empty()) {
      std::vector<std::string> words;
      std::size_t start = 0;
      while (true) {
        const auto space = piece.find(' ', start);
        words.emplace_back(piece.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
      }
      std::string name = std::move(words.front());
      words.erase(words.begin());
      auto existing = std::find_if(directives.begin(), directives.end(),
                                   [&](const Directive& d) { return d.first == name; });
      if (existing != directives.end()) {
        existing->second = std::move(words);
      } else {
        directives.emplace_back(std::move(name), std::move(words));
      }
    }
    if (semicolon == std::string_view::npos) break;
    policy.remove_prefix(semicolon + 1);
  }
  return directives;
}

// Replaces each placeholder occurrence with its own new nonce; returns the nonces in order.
Result<std::vector<std::string>, std::string> fill_nonces(std::string& text,
                                                          std::string_view placeholder,
                                                          const NonceSource& next_nonce) {
  std::vector<std::string> nonces;
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    auto nonce = next_nonce();
    if (!nonce) return unexpected(nonce.error());
    nonces.push_back(std::to_string(*nonce));
    text.replace(at, placeholder.size(), nonces.back());
    at += nonces.back().size();
  }
  return nonces;
}

void add_sources(std::vector<Directive>& directives, const std::string& name,
                 const std::vector<std::string>& nonces, const std::vector<std::string>& hashes) {
  if (nonces.empty() && hashes.empty()) return;
  auto directive = std::find_if(directives.begin(), directives.end(),
                                [&](const Directive& d) { return d.first == name; });
  if (directive == directives.end()) {
    directives.emplace_back(name, std::vector<std::string>{});
    directive = directives.end() - 1;
  }
  auto& sources = directive->second;
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  for (const auto& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
  sources.insert(sources.end(), hashes.begin(), hashes.end());
}

std::span<const HashSource> hashes_of(const AssetTables& tables, std::string_view key) {
  for (const auto& page : tables.hashes) {
    if (page.key == key) return page.sources;
  }
  return {};
}

std::optional<std::string> stored(const AssetTables& tables, const std::string& key) {
  for (const auto& asset : tables.assets) {
    if (asset.key == key) return decompress(asset.brotli);
  }
  return std::nullopt;
}

// The types named by their extension; anything else is served as HTML.
std::string_view type_by_extension(std::string_view working_path) {
  const auto dot = working_path.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? working_path : working_path.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"css", "text/css"},         {"less", "text/css"},
      {"sass", "text/css"},        {"styl", "text/css"},
      {"csv", "text/csv"},         {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"json", "application/json"}, {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},        {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},  {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& [name, type] : kTypes) {
    if (name == extension) return type;
  }
  return "text/html";
}

}  // namespace

Result<std::uint64_t, std::string> random_nonce() {
  std::array<std::uint8_t, sizeof(std::uint64_t)> bytes{};
  if (auto filled = shell::random_bytes(bytes); !filled) return unexpected(filled.error());
  std::uint64_t value = 0;
  for (std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

std::optional<std::string> decompress(std::span<const std::uint8_t> brotli) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 16384> buffer{};
  size_t available_in = brotli.size();
  const std::uint8_t* next_in = brotli.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::string request_path(std::string_view address, std::string_view own_origin) {
  address = address.substr(0, address.find_first_of("?#"));
  if (address.substr(0, own_origin.size()) != own_origin) return {};
  return std::string(address.substr(own_origin.size()));
}

std::string content_type(std::string_view working_path, std::string_view body) {
  if (ends_with(working_path, ".svg")) return std::string(type_by_extension(working_path));
  if (auto recognised = mime::recognise_content_type(mime::as_bytes(body))) {
    return std::string(*recognised);
  }
  return std::string(type_by_extension(working_path));
}

Result<std::string, std::string> policy_for_page(std::string_view content_security_policy,
                                                 std::string& text,
                                                 std::span<const HashSource> hashes,
                                                 const NonceSource& next_nonce) {
  auto directives = parse_policy(content_security_policy);
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
  for (const auto& hash : hashes) {
    (hash.kind == HashSource::Kind::kScript ? script_hashes : style_hashes)
        .emplace_back(hash.source);
  }
  auto script_nonces = fill_nonces(text, kScriptNoncePlaceholder, next_nonce);
  if (!script_nonces) return unexpected(script_nonces.error());
  auto style_nonces = fill_nonces(text, kStyleNoncePlaceholder, next_nonce);
  if (!style_nonces) return unexpected(style_nonces.error());
  add_sources(directives, "script-src", *script_nonces, script_hashes);
  add_sources(directives, "style-src", *style_nonces, style_hashes);

  std::string header;
  for (const auto& [name, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += name;
    for (const auto& source : sources) header += " " + source;
  }
  return header;
}

Lookup lookup(const AssetTables& tables, std::string_view path,
              const std::optional<std::string>& content_security_policy,
              const NonceSource& next_nonce) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = valid_utf8(url::internal::percent_decode(path));
  Lookup result;
  if (decoded.empty()) {
    result.working_path = "index.html";
  } else {
    result.working_path = decoded.front() == '/' ? decoded.substr(1) : decoded;
  }

  const std::string& p = result.working_path;
  for (const std::string& candidate : {p, p + ".html", p + "/index.html", std::string("index.html")}) {
    const std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
    auto content = stored(tables, key);
    if (!content) continue;

    ServedAsset asset;
    asset.body = std::move(*content);
    if (ends_with(key, ".html") && content_security_policy) {
      asset.body = valid_utf8(std::move(asset.body));
      auto policy =
          policy_for_page(*content_security_policy, asset.body, hashes_of(tables, key), next_nonce);
      if (!policy) {
        result.failure = "could not make a nonce for " + key + ": " + policy.error();
        return result;
      }
      asset.policy = std::move(*policy);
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

shell::SchemeResponse respond(const Lookup& lookup, std::string_view window_origin) {
  shell::SchemeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(window_origin));
  if (lookup.failure) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = *lookup.failure;
    return response;
  }
  if (!lookup.asset) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: " + lookup.working_path;
    return response;
  }
  response.status = 200;
  response.content_type = lookup.asset->content_type;
  if (lookup.asset->policy) {
    response.headers.emplace_back("Content-Security-Policy", *lookup.asset->policy);
  }
  response.body = lookup.asset->body;
  return response;
}

}  // namespace orvane::assets
