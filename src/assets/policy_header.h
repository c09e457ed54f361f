#pragma once

// The content security policy of one HTML response: the descriptor's directives, plus a fresh
// nonce for each placeholder in the page and the page's recorded inline-script hashes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "base/result.h"

namespace orvane::assets {

// One directive of a content security policy: its name and its sources, in order.
struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
  bool operator==(const PolicyDirective&) const = default;
};

// A content security policy as its directives, each name once; empty means no policy. Kept as
// data so that whoever serves pages adds its own sources without parsing text again.
using ContentSecurityPolicy = std::vector<PolicyDirective>;

// A fresh nonce, or why none could be made.
using NonceSource = std::function<Result<std::uint64_t, std::string>()>;

// 8 bytes from the kernel's random source.
Result<std::uint64_t, std::string> random_nonce();

// `text` gets a fresh nonce for each placeholder occurrence; the returned header value is
// `policy` with those nonces and `hashes` added to script-src and style-src (each directive is
// created at the end when the policy lacks it). The policy is read, never copied. Fails when the
// nonce source does.
Result<std::string, std::string> policy_for_page(const ContentSecurityPolicy& policy,
                                                 std::string& text,
                                                 std::span<const HashSource> hashes,
                                                 const NonceSource& next_nonce);

// The header value of a policy as it is: "name source source; name source".
std::string serialise(const ContentSecurityPolicy& policy);

}  // namespace orvane::assets
