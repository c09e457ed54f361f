#pragma once

// Semantic Versioning 2.0.0: parsing, printing and precedence of version strings such as
// "1.4.0-beta.2+build.77". Used to compare the client's version against update manifests.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace orvane::semver {

enum class Error {
  kInvalidCore,       // not three dot-separated decimal numbers (also: a "v" prefix, whitespace)
  kLeadingZero,       // a numeric part or numeric pre-release identifier written with a leading 0
  kEmptyIdentifier,   // "1.0.0-", "1.0.0-a..b", "1.0.0+" and the like
  kInvalidCharacter,  // a pre-release or build character outside [0-9A-Za-z-]
};

template <class T>
using Result = orvane::Result<T, Error>;

struct Version {
  // Decimal digits without leading zeros. SemVer sets no limit on their size, so neither do we.
  std::string major = "0";
  std::string minor = "0";
  std::string patch = "0";
  std::vector<std::string> prerelease;  // dot-separated identifiers after '-', in order
  std::vector<std::string> build;       // dot-separated identifiers after '+', in order
};

// Strict SemVer 2.0.0: the whole string must be a version; nothing is trimmed or guessed.
Result<Version> parse(std::string_view text);

// The canonical text; parse(to_string(v)) gives back v.
std::string to_string(const Version& version);

// SemVer precedence. Build metadata takes no part, so two versions that differ only in build
// compare equivalent: this is a weak ordering, not an identity test.
std::weak_ordering compare(const Version& a, const Version& b);

// `==` and `<=>` mean precedence, as `compare` does: 1.0.0+a == 1.0.0+b is true.
// Use `identical` when build metadata must match as well.
inline std::weak_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }
inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }

// Field-for-field equality, build metadata included.
bool identical(const Version& a, const Version& b);

}  // namespace orvane::semver
