#include "glob/glob.h"

#include <optional>

#include "utf8/utf8.h"

namespace orvane::glob {
namespace {

// A value no code point has, for each byte of an ill-formed sequence in the matched text.
constexpr char32_t kIllFormed = 0x110000;

struct Decoded {
  char32_t code_point;  // kIllFormed for a stray byte
  std::size_t length;   // bytes consumed, at least 1
};

// Strict UTF-8 (utf8.h); each byte of an ill-formed sequence stands alone, so that it can only
// be matched by a wildcard of its own.
Decoded decode_at(std::string_view text, std::size_t pos) {
  const utf8::Decoded d = utf8::decode_at(text, pos);
  if (!d.well_formed) return {kIllFormed, 1};
  return {d.code_point, d.length};
}

using Token = Pattern::Token;

class Compiler {
 public:
  explicit Compiler(std::string_view pattern) : pattern_(pattern) {}

  Result<std::vector<Token>> run() {
    std::vector<Token> tokens;
    while (pos_ < pattern_.size()) {
      char c = pattern_[pos_];
      if (c == '*') {
        ++pos_;
        // Adjacent stars match what one does.
        if (tokens.empty() || tokens.back().kind != Token::Kind::kAnyRun) {
          tokens.push_back({Token::Kind::kAnyRun, {}, false, {}});
        }
      } else if (c == '?') {
        ++pos_;
        tokens.push_back({Token::Kind::kAnyCharacter, {}, false, {}});
      } else if (c == '[') {
        Result<Token> cls = bracket();
        if (!cls) return orvane::unexpected(cls.error());
        tokens.push_back(std::move(*cls));
      } else {
        if (c == '\\') {
          ++pos_;
          if (pos_ == pattern_.size()) return orvane::unexpected(Error::kDanglingEscape);
        }
        std::optional<Decoded> d = character();
        if (!d) return orvane::unexpected(Error::kInvalidUtf8);
        if (tokens.empty() || tokens.back().kind != Token::Kind::kLiteral) {
          tokens.push_back({Token::Kind::kLiteral, {}, false, {}});
        }
        tokens.back().literal.append(pattern_.substr(pos_ - d->length, d->length));
      }
    }
    return tokens;
  }

 private:
  // Takes one well-formed code point at pos_.
  std::optional<Decoded> character() {
    Decoded d = decode_at(pattern_, pos_);
    if (d.code_point == kIllFormed) return std::nullopt;
    pos_ += d.length;
    return d;
  }

  // One class member, with its escape if any.
  Result<char32_t> member() {
    if (pattern_[pos_] == '\\') {
      ++pos_;
      if (pos_ == pattern_.size()) return orvane::unexpected(Error::kUnclosedBracket);
    }
    std::optional<Decoded> d = character();
    if (!d) return orvane::unexpected(Error::kInvalidUtf8);
    return d->code_point;
  }

  Result<Token> bracket() {
    Token token{Token::Kind::kClass, {}, false, {}};
    ++pos_;  // '['
    if (pos_ < pattern_.size() && (pattern_[pos_] == '!' || pattern_[pos_] == '^')) {
      token.negated = true;
      ++pos_;
    }
    bool first = true;
    while (true) {
      if (pos_ == pattern_.size()) return orvane::unexpected(Error::kUnclosedBracket);
      if (pattern_[pos_] == ']' && !first) {
        ++pos_;
        return token;
      }
      first = false;
      Result<char32_t> low = member();
      if (!low) return orvane::unexpected(low.error());
      char32_t high = *low;
      // A '-' makes a range unless it is the last member: "[a-]" holds 'a' and '-'.
      if (pos_ + 1 < pattern_.size() && pattern_[pos_] == '-' && pattern_[pos_ + 1] != ']') {
        ++pos_;
        Result<char32_t> end = member();
        if (!end) return orvane::unexpected(end.error());
        if (*end < *low) return orvane::unexpected(Error::kReversedRange);
        high = *end;
      }
      token.ranges.emplace_back(*low, high);
    }
  }

  std::string_view pattern_;
  std::size_t pos_ = 0;
};

bool class_contains(const Token& token, char32_t c) {
  bool found = false;
  for (const auto& [low, high] : token.ranges) {
    if (c >= low && c <= high) {
      found = true;
      break;
    }
  }
  return found != token.negated;
}

// Matches one non-star token at text[pos]; on success sets `length` to the bytes it took.
bool match_token(const Token& token, std::string_view text, std::size_t pos, std::size_t* length) {
  switch (token.kind) {
    case Token::Kind::kLiteral:
      if (text.substr(pos, token.literal.size()) != token.literal) return false;
      *length = token.literal.size();
      return true;
    case Token::Kind::kAnyCharacter:
      *length = decode_at(text, pos).length;
      return true;
    case Token::Kind::kClass: {
      Decoded d = decode_at(text, pos);
      if (!class_contains(token, d.code_point)) return false;
      *length = d.length;
      return true;
    }
    case Token::Kind::kAnyRun:
      break;
  }
  return false;
}

}  // namespace

Result<Pattern> Pattern::compile(std::string_view pattern) {
  Result<std::vector<Token>> tokens = Compiler(pattern).run();
  if (!tokens) return orvane::unexpected(tokens.error());
  Pattern compiled;
  compiled.source_ = std::string(pattern);
  compiled.tokens_ = std::move(*tokens);
  return compiled;
}

bool Pattern::matches(std::string_view text) const {
  // Greedy matching that, on a mismatch, lets the most recent '*' take one more character and
  // retries from just after it. Earlier stars never need revisiting: the latest star can absorb
  // anything they would have, which keeps this O(pattern x text).
  std::size_t t = 0;
  std::size_t pos = 0;
  std::optional<std::size_t> star_token;
  std::size_t star_pos = 0;
  while (pos < text.size()) {
    if (t < tokens_.size()) {
      if (tokens_[t].kind == Token::Kind::kAnyRun) {
        star_token = t++;
        star_pos = pos;
        continue;
      }
      std::size_t length = 0;
      if (match_token(tokens_[t], text, pos, &length)) {
        pos += length;
        ++t;
        continue;
      }
    }
    if (!star_token) return false;
    star_pos += decode_at(text, star_pos).length;
    pos = star_pos;
    t = *star_token + 1;
  }
  while (t < tokens_.size() && tokens_[t].kind == Token::Kind::kAnyRun) ++t;
  return t == tokens_.size();
}

}  // namespace orvane::glob
