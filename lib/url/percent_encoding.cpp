#include "url/percent_encoding.h"

namespace orvane::url::internal {
namespace {

// Builds a table from a base set plus extra ASCII bytes.
constexpr EncodeSet make_set(const EncodeSet& base, std::string_view extra) {
  EncodeSet set = base;
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

constexpr EncodeSet make_c0_control_set() {
  EncodeSet set{};
  for (int c = 0; c < 256; ++c) set[c] = c <= 0x1F || c > 0x7E;
  return set;
}

}  // namespace

// C0 controls and everything above U+007E.
const EncodeSet kC0ControlSet = make_c0_control_set();
const EncodeSet kFragmentSet = make_set(kC0ControlSet, " \"<>`");
const EncodeSet kQuerySet = make_set(kC0ControlSet, " \"#<>");
const EncodeSet kSpecialQuerySet = make_set(kQuerySet, "'");
const EncodeSet kPathSet = make_set(kQuerySet, "?^`{}");
const EncodeSet kUserinfoSet = make_set(kPathSet, "/:;=@[\\]|");
const EncodeSet kComponentSet = make_set(kUserinfoSet, "$%&+,");

void append_encoded(std::string& out, std::string_view input, const EncodeSet& set) {
  for (char c : input) append_encoded(out, static_cast<unsigned char>(c), set);
}

std::string percent_encode(std::string_view input, const EncodeSet& set) {
  std::string out;
  out.reserve(input.size());
  append_encoded(out, input, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool replace_invalid_utf8(std::string_view input, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t n = input.size();
  std::size_t i = 0;
  // Most input is ASCII or already well formed; only build a copy once a bad byte shows up.
  bool copying = false;
  std::size_t copied_upto = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    std::size_t j = i + 1;
    bool ok = need > 0;
    for (std::size_t k = 0; ok && k < need; ++k, ++j) {
      unsigned char lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
      if (j >= n || s[j] < lo_k || s[j] > hi_k) ok = false;
      if (!ok) break;
    }
    if (ok) {
      i = j;
      continue;
    }
    // Ill-formed: the maximal subpart [i, j) becomes one U+FFFD.
    if (!copying) {
      copying = true;
      out.clear();
      out.reserve(n + 8);
    }
    out.append(input.substr(copied_upto, i - copied_upto));
    out.append("\xEF\xBF\xBD");
    if (j == i) j = i + 1;
    i = j;
    copied_upto = i;
  }
  if (!copying) return true;
  out.append(input.substr(copied_upto));
  return false;
}

}  // namespace orvane::url::internal
