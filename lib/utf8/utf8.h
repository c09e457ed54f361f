#pragma once

// UTF-8 for the libraries, on ICU's macros: one decoder and one encoder, so that every library
// agrees on what is well formed (no overlong forms, no surrogates, nothing above U+10FFFF) and on
// how ill-formed text is repaired (each maximal subpart becomes one U+FFFD, as the Encoding
// standard's decoder does).

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;  // U+FFFD when the sequence is ill formed
  std::size_t length;   // bytes of the sequence, or of its maximal subpart; at least 1
  bool well_formed;
};

// The sequence starting at text[at]; `at` must be inside `text`.
Decoded decode_at(std::string_view text, std::size_t at);

// The code points of `text`, ill-formed parts replaced.
std::u32string decode(std::string_view text);

// Appends the encoding of `code_point`; a surrogate or a value past U+10FFFF appends U+FFFD.
void append(std::string& out, char32_t code_point);
std::string encode(std::u32string_view code_points);

// `text` when it is well formed, else a copy with each ill-formed part replaced. Most text is
// well formed and comes back without a copy.
std::string make_valid(std::string text);
// Well-formed text in `repaired` when `text` is not; returns whether `text` already was.
bool make_valid(std::string_view text, std::string& repaired);

}  // namespace orvane::utf8
