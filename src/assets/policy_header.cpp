#include "assets/policy_header.h"

#include <sys/random.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace orvane::assets {
namespace {

constexpr std::string_view kScriptDirective = "script-src";
constexpr std::string_view kStyleDirective = "style-src";
constexpr std::string_view kSelf = "'self'";

// Replaces each placeholder occurrence with its own new nonce; returns the nonces in order.
std::vector<std::string> fill_nonces(std::string& text, std::string_view placeholder,
                                     const NonceSource& next_nonce) {
  std::vector<std::string> nonces;
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    nonces.push_back(std::to_string(next_nonce()));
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

std::uint64_t random_nonce() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  return value;
}

std::string policy_for_page(const shell::ContentSecurityPolicy& policy, std::string& text,
                            std::span<const HashSource> hashes, const NonceSource& next_nonce) {
  AddedSources script{fill_nonces(text, kScriptNoncePlaceholder, next_nonce), {}};
  AddedSources style{fill_nonces(text, kStyleNoncePlaceholder, next_nonce), {}};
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

std::string serialise(const shell::ContentSecurityPolicy& policy) {
  std::string header;
  for (const auto& directive : policy) {
    append_directive(header, directive.name, directive.sources, nullptr);
  }
  return header;
}

}  // namespace orvane::assets
