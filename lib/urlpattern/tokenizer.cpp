#include "urlpattern/tokenizer.h"

#include <optional>

#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run();

 private:
  // "get the next code point" / "seek and get the next code point".
  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }
  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    Token token;
    token.type = type;
    token.index = index_;
    token.value = code_points_to_utf8(input_.substr(value_position, value_length));
    tokens_.push_back(std::move(token));
    index_ = next_position;
  }
  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // Returns false when the strict policy turns the error into a failure of the whole tokenize.
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position,
                                const char* why) {
    if (policy_ == TokenizePolicy::kStrict) {
      error_ = std::string(why) + " at code point " + std::to_string(value_position);
      return false;
    }
    add_token_with_default_length(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::optional<std::string> error_;
};

Result<std::vector<Token>> Tokenizer::run() {
  const std::size_t length = input_.size();
  auto fail = [this]() { return make_error(ErrorCode::kInvalidPattern, *error_); };

  while (index_ < length) {
    seek_and_get_next_code_point(index_);

    if (code_point_ == '*') {
      add_token_with_default_position_and_length(TokenType::kAsterisk);
      continue;
    }
    if (code_point_ == '+' || code_point_ == '?') {
      add_token_with_default_position_and_length(TokenType::kOtherModifier);
      continue;
    }
    if (code_point_ == '\\') {
      if (index_ == length - 1) {
        if (!process_tokenizing_error(next_index_, index_, "trailing backslash")) return fail();
        continue;
      }
      const std::size_t escaped_index = next_index_;
      get_next_code_point();
      add_token_with_default_length(TokenType::kEscapedChar, next_index_, escaped_index);
      continue;
    }
    if (code_point_ == '{') {
      add_token_with_default_position_and_length(TokenType::kOpen);
      continue;
    }
    if (code_point_ == '}') {
      add_token_with_default_position_and_length(TokenType::kClose);
      continue;
    }
    if (code_point_ == ':') {
      std::size_t name_position = next_index_;
      const std::size_t name_start = name_position;
      while (name_position < length) {
        seek_and_get_next_code_point(name_position);
        const bool first = name_position == name_start;
        if (!is_valid_name_code_point(code_point_, first)) break;
        name_position = next_index_;
      }
      if (name_position <= name_start) {
        if (!process_tokenizing_error(name_start, index_, "missing name after ':'")) {
          return fail();
        }
        continue;
      }
      add_token_with_default_length(TokenType::kName, name_position, name_start);
      continue;
    }
    if (code_point_ == '(') {
      int depth = 1;
      std::size_t regexp_position = next_index_;
      const std::size_t regexp_start = regexp_position;
      const char* error = nullptr;
      while (regexp_position < length) {
        seek_and_get_next_code_point(regexp_position);
        if (code_point_ > 0x7F) {
          error = "non-ASCII code point in a regexp group";
          break;
        }
        if (regexp_position == regexp_start && code_point_ == '?') {
          error = "regexp group starts with '?'";
          break;
        }
        if (code_point_ == '\\') {
          if (regexp_position == length - 1) {
            error = "trailing backslash in a regexp group";
            break;
          }
          get_next_code_point();
          if (code_point_ > 0x7F) {
            error = "non-ASCII code point in a regexp group";
            break;
          }
          regexp_position = next_index_;
          continue;
        }
        if (code_point_ == ')') {
          --depth;
          if (depth == 0) {
            regexp_position = next_index_;
            break;
          }
        } else if (code_point_ == '(') {
          ++depth;
          if (regexp_position == length - 1) {
            error = "unterminated group in a regexp group";
            break;
          }
          const std::size_t temporary_position = next_index_;
          get_next_code_point();
          // Capturing groups would shift the numbering of the pattern's own groups.
          if (code_point_ != '?') {
            error = "capturing group inside a regexp group";
            break;
          }
          next_index_ = temporary_position;
        }
        regexp_position = next_index_;
      }
      if (error != nullptr) {
        if (!process_tokenizing_error(regexp_start, index_, error)) return fail();
        continue;
      }
      if (depth != 0) {
        if (!process_tokenizing_error(regexp_start, index_, "unbalanced regexp group")) {
          return fail();
        }
        continue;
      }
      const std::size_t regexp_length = regexp_position - regexp_start - 1;
      if (regexp_length == 0) {
        if (!process_tokenizing_error(regexp_start, index_, "empty regexp group")) return fail();
        continue;
      }
      add_token(TokenType::kRegexp, regexp_position, regexp_start, regexp_length);
      continue;
    }
    add_token_with_default_position_and_length(TokenType::kChar);
  }
  add_token_with_default_length(TokenType::kEnd, index_, index_);
  return std::move(tokens_);
}

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

const char* token_type_name(TokenType type) {
  switch (type) {
    case TokenType::kOpen:
      return "open";
    case TokenType::kClose:
      return "close";
    case TokenType::kRegexp:
      return "regexp";
    case TokenType::kName:
      return "name";
    case TokenType::kChar:
      return "char";
    case TokenType::kEscapedChar:
      return "escaped-char";
    case TokenType::kOtherModifier:
      return "other-modifier";
    case TokenType::kAsterisk:
      return "asterisk";
    case TokenType::kEnd:
      return "end";
    case TokenType::kInvalidChar:
      return "invalid-char";
  }
  return "?";
}

}  // namespace orvane::urlpattern
