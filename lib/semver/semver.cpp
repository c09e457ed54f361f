#include "semver/semver.h"

#include <algorithm>

namespace orvane::semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

Result<std::string> parse_core_number(std::string_view digits) {
  if (digits.empty() || !all_digits(digits)) return orvane::unexpected(Error::kInvalidCore);
  if (digits.size() > 1 && digits[0] == '0') return orvane::unexpected(Error::kLeadingZero);
  return std::string(digits);
}

// Pre-release identifiers may not have leading zeros when numeric; build identifiers may.
enum class IdentifierKind { kPrerelease, kBuild };

Result<std::vector<std::string>> parse_identifiers(std::string_view text, IdentifierKind kind) {
  std::vector<std::string> identifiers;
  for (std::string_view part : split_dots(text)) {
    if (part.empty()) return orvane::unexpected(Error::kEmptyIdentifier);
    if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return orvane::unexpected(Error::kInvalidCharacter);
    }
    if (kind == IdentifierKind::kPrerelease && part.size() > 1 && part[0] == '0' &&
        all_digits(part)) {
      return orvane::unexpected(Error::kLeadingZero);
    }
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numbers here have no leading zeros, so the longer one is the larger; this avoids any size
// limit on core numbers and pre-release numbers.
std::weak_ordering compare_numeric(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  // Numeric identifiers have lower precedence than alphanumeric ones.
  if (a_numeric) return std::weak_ordering::less;
  if (b_numeric) return std::weak_ordering::greater;
  return a.compare(b) <=> 0;  // ASCII order
}

}  // namespace

Result<Version> parse(std::string_view text) {
  // Build metadata may contain '-', the pre-release may not contain '+': split on '+' first.
  std::size_t plus = text.find('+');
  std::string_view before_build = text.substr(0, plus);
  std::size_t dash = before_build.find('-');
  std::string_view core = before_build.substr(0, dash);

  std::vector<std::string_view> numbers = split_dots(core);
  if (numbers.size() != 3) return orvane::unexpected(Error::kInvalidCore);
  Version version;
  std::string* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    Result<std::string> number = parse_core_number(numbers[i]);
    if (!number) return orvane::unexpected(number.error());
    *fields[i] = std::move(*number);
  }

  if (dash != std::string_view::npos) {
    auto identifiers = parse_identifiers(before_build.substr(dash + 1), IdentifierKind::kPrerelease);
    if (!identifiers) return orvane::unexpected(identifiers.error());
    version.prerelease = std::move(*identifiers);
  }
  if (plus != std::string_view::npos) {
    auto identifiers = parse_identifiers(text.substr(plus + 1), IdentifierKind::kBuild);
    if (!identifiers) return orvane::unexpected(identifiers.error());
    version.build = std::move(*identifiers);
  }
  return version;
}

std::string to_string(const Version& version) {
  std::string text = version.major + '.' + version.minor + '.' + version.patch;
  auto append_all = [&text](char lead, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
      text += i == 0 ? lead : '.';
      text += identifiers[i];
    }
  };
  append_all('-', version.prerelease);
  append_all('+', version.build);
  return text;
}

std::weak_ordering compare(const Version& a, const Version& b) {
  if (auto c = compare_numeric(a.major, b.major); c != 0) return c;
  if (auto c = compare_numeric(a.minor, b.minor); c != 0) return c;
  if (auto c = compare_numeric(a.patch, b.patch); c != 0) return c;
  // A pre-release ranks below the release it leads up to.
  if (a.prerelease.empty() && b.prerelease.empty()) return std::weak_ordering::equivalent;
  if (a.prerelease.empty()) return std::weak_ordering::greater;
  if (b.prerelease.empty()) return std::weak_ordering::less;
  std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // All shared fields equal: the longer list ranks higher.
  return a.prerelease.size() <=> b.prerelease.size();
}

bool identical(const Version& a, const Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch &&
         a.prerelease == b.prerelease && a.build == b.build;
}

}  // namespace orvane::semver
