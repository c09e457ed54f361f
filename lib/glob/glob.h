#pragma once

// Shell-style glob patterns for window labels ("main", "settings-*", "doc-[0-9]?").
//
//   *        any run of characters, including none and including '/'
//   ?        exactly one character
//   [abc]    one of the listed characters; [a-z] a range; [!a] or [^a] any character but those
//            listed; a ']' right after '[' (or after '[!' / '[^') is a member, not the end;
//            a '-' first or last is a member; '\' escapes the next character inside a class too
//   \c       the character c itself
//
// A character is a UTF-8 code point: '?' and a class consume a whole code point, and ranges
// compare code points. In the text being matched, each byte of an ill-formed UTF-8 sequence
// counts as one character that no literal or class member equals (only '?', '*' and negated
// classes match it). Matching is case-sensitive; '/' and leading dots are ordinary characters.
//
// Malformed patterns are rejected by `compile`, never guessed at: an unclosed '[' (including
// "[]" and "[!]"), a trailing lone '\', a reversed range such as [z-a], and ill-formed UTF-8.
//
// Matching takes O(pattern x text) time at worst; there is no exponential backtracking.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace orvane::glob {

enum class Error {
  kUnclosedBracket,  // '[' with no closing ']'
  kDanglingEscape,   // '\' as the last character
  kReversedRange,    // a class range whose end is below its start, such as [z-a]
  kInvalidUtf8,      // the pattern is not well-formed UTF-8
};

template <class T>
using Result = orvane::Result<T, Error>;

class Pattern {
 public:
  static Result<Pattern> compile(std::string_view pattern);

  // True when the whole of `text` matches the whole pattern.
  bool matches(std::string_view text) const;

  const std::string& source() const { return source_; }

  // The compiled form; public only so that the type is complete here.
  struct Token {
    enum class Kind { kLiteral, kAnyCharacter, kAnyRun, kClass };
    Kind kind;
    std::string literal;                               // kLiteral: the bytes to match
    bool negated = false;                              // kClass
    std::vector<std::pair<char32_t, char32_t>> ranges;  // kClass: inclusive code point ranges
  };

 private:
  Pattern() = default;

  std::string source_;
  std::vector<Token> tokens_;
};

}  // namespace orvane::glob
