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

}  // namespace orvane::url::internal

namespace orvane::url {

std::string percent_decode(std::string_view input) {
  using internal::hex_value;
  using internal::is_ascii_hex_digit;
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

}  // namespace orvane::url
