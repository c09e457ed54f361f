#pragma once

// Tokenizing a pattern string: the first step of both the pattern parser (strict policy) and the
// constructor string parser (lenient policy).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/error.h"

namespace orvane::urlpattern {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(<regexp>)"; the value is the regexp without the parentheses
  kName,           // ":<name>"; the value is the name
  kChar,           // a code point without special meaning
  kEscapedChar,    // "\<c>"; the value is <c>
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,            // the end of the input
  kInvalidChar,    // what the lenient policy makes of a tokenizing error
};

enum class TokenizePolicy { kStrict, kLenient };

struct Token {
  TokenType type = TokenType::kInvalidChar;
  std::size_t index = 0;  // in code points from the start of the input
  std::string value;      // UTF-8
};

// Tokenizes `input` given as code points. Under the strict policy a malformed input is an error;
// under the lenient one it becomes invalid-char tokens.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

const char* token_type_name(TokenType type);

}  // namespace orvane::urlpattern
