#include "assets/policy_header.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "shell/random_bytes.h"

namespace orvane::assets {
namespace {

constexpr std::string_view kScriptDirective = "script-src";
constexpr std::string_view kStyleDirective = "style-src";
constexpr std::string_view kSelf = "'self'";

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

// What one response adds to a directive: 'self' when missing, then nonces, then hashes.
struct AddedSources {
  std::vector<std::string> nonces;
  std::vector<std::string_view> hashes;
  bool empty() const { return nonces.empty() && hashes.empty(); }
};

void append_directive(std::string& header, std::string_view name,
                      std::span<const std::string> sources, const AddedSources* added) {
  if (!header.empty()) header += "; ";
  header += name;
  for (const auto& source : sources) (header += ' ') += source;
  if (added == nullptr || added->empty()) return;
  if (std::find(sources.begin(), sources.end(), kSelf) == sources.end()) {
    (header += ' ') += kSelf;
  }
  for (const auto& nonce : added->nonces) ((header += " 'nonce-") += nonce) += '\'';
  for (const auto& hash : added->hashes) (header += ' ') += hash;
}

}  // namespace

Result<std::uint64_t, std::string> random_nonce() {
  std::array<std::uint8_t, sizeof(std::uint64_t)> bytes{};
  if (auto filled = shell::random_bytes(bytes); !filled) return unexpected(filled.error());
  std::uint64_t value = 0;
  for (std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

Result<std::string, std::string> policy_for_page(const ContentSecurityPolicy& policy,
                                                 std::string& text,
                                                 std::span<const HashSource> hashes,
                                                 const NonceSource& next_nonce) {
  auto script_nonces = fill_nonces(text, kScriptNoncePlaceholder, next_nonce);
  if (!script_nonces) return unexpected(script_nonces.error());
  auto style_nonces = fill_nonces(text, kStyleNoncePlaceholder, next_nonce);
  if (!style_nonces) return unexpected(style_nonces.error());
  AddedSources script{std::move(*script_nonces), {}};
  AddedSources style{std::move(*style_nonces), {}};
  for (const auto& hash : hashes) {
    (hash.kind == HashSource::Kind::kScript ? script : style).hashes.push_back(hash.source);
  }

  std::string header;
  bool script_written = false;
  bool style_written = false;
  for (const auto& directive : policy) {
    const AddedSources* added = nullptr;
    if (directive.name == kScriptDirective) {
      added = &script;
      script_written = true;
    } else if (directive.name == kStyleDirective) {
      added = &style;
      style_written = true;
    }
    append_directive(header, directive.name, directive.sources, added);
  }
  if (!script_written && !script.empty()) append_directive(header, kScriptDirective, {}, &script);
  if (!style_written && !style.empty()) append_directive(header, kStyleDirective, {}, &style);
  return header;
}

std::string serialise(const ContentSecurityPolicy& policy) {
  std::string header;
  for (const auto& directive : policy) {
    append_directive(header, directive.name, directive.sources, nullptr);
  }
  return header;
}

}  // namespace orvane::assets
