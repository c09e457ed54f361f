#include "urlpattern/pattern_parser.h"

#include <optional>

#include "urlpattern/component.h"
#include "urlpattern/tokenizer.h"
#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

Options default_options() { return Options{}; }
Options hostname_options() { return Options{".", "", IgnoreCase::kNo}; }
Options pathname_options() { return Options{"/", "/", IgnoreCase::kNo}; }

std::string generate_a_segment_wildcard_regexp(const Options& options) {
  return "[^" + escape_a_regexp_string(options.delimiter_code_point) + "]+?";
}

std::string convert_a_modifier_to_a_string(PieceModifier modifier) {
  switch (modifier) {
    case PieceModifier::kZeroOrMore:
      return "*";
    case PieceModifier::kOptional:
      return "?";
    case PieceModifier::kOneOrMore:
      return "+";
    case PieceModifier::kNone:
      break;
  }
  return "";
}

namespace {

class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const Options& options,
                const EncodingCallback& encoding_callback)
      : tokens_(std::move(tokens)),
        options_(options),
        encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(generate_a_segment_wildcard_regexp(options)) {}

  Result<std::vector<Piece>> run();

 private:
  const Token* try_to_consume_a_token(TokenType type) {
    // The end token is last, so a well-formed list never runs past it.
    if (index_ >= tokens_.size()) return nullptr;
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }
  const Token* try_to_consume_a_modifier_token() {
    const Token* token = try_to_consume_a_token(TokenType::kOtherModifier);
    if (token != nullptr) return token;
    return try_to_consume_a_token(TokenType::kAsterisk);
  }
  const Token* try_to_consume_a_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_to_consume_a_token(TokenType::kRegexp);
    if (name_token == nullptr && token == nullptr) {
      token = try_to_consume_a_token(TokenType::kAsterisk);
    }
    return token;
  }
  Result<void> consume_a_required_token(TokenType type) {
    if (try_to_consume_a_token(type) != nullptr) return {};
    std::string found = index_ < tokens_.size() ? token_type_name(tokens_[index_].type) : "nothing";
    return make_error(ErrorCode::kInvalidPattern,
                      std::string("expected ") + token_type_name(type) + " token, found " + found);
  }
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_to_consume_a_token(TokenType::kChar);
      if (token == nullptr) token = try_to_consume_a_token(TokenType::kEscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  Result<void> maybe_add_a_part_from_the_pending_fixed_value();
  Result<void> add_a_part(const std::string& prefix, const Token* name_token,
                          const Token* regexp_or_wildcard_token, const std::string& suffix,
                          const Token* modifier_token);
  bool is_a_duplicate_name(const std::string& name) const {
    for (const Piece& part : parts_) {
      if (part.name == name) return true;
    }
    return false;
  }

  std::vector<Token> tokens_;
  const Options& options_;
  const EncodingCallback& encoding_callback_;
  std::string segment_wildcard_regexp_;
  std::vector<Piece> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
};

Result<void> PatternParser::maybe_add_a_part_from_the_pending_fixed_value() {
  if (pending_fixed_value_.empty()) return {};
  auto encoded = encoding_callback_(pending_fixed_value_);
  if (!encoded) return unexpected(encoded.error());
  pending_fixed_value_.clear();
  Piece part;
  part.type = PieceType::kFixedText;
  part.value = std::move(*encoded);
  parts_.push_back(std::move(part));
  return {};
}

Result<void> PatternParser::add_a_part(const std::string& prefix, const Token* name_token,
                                       const Token* regexp_or_wildcard_token,
                                       const std::string& suffix, const Token* modifier_token) {
  PieceModifier modifier = PieceModifier::kNone;
  if (modifier_token != nullptr) {
    if (modifier_token->value == "?") {
      modifier = PieceModifier::kOptional;
    } else if (modifier_token->value == "*") {
      modifier = PieceModifier::kZeroOrMore;
    } else if (modifier_token->value == "+") {
      modifier = PieceModifier::kOneOrMore;
    }
  }
  // A "{foo}" grouping joins the surrounding text.
  if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
      modifier == PieceModifier::kNone) {
    pending_fixed_value_ += prefix;
    return {};
  }
  if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) return r;
  // A "{foo}?" grouping: the modifier keeps it a part of its own.
  if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
    if (prefix.empty()) return {};
    auto encoded = encoding_callback_(prefix);
    if (!encoded) return unexpected(encoded.error());
    Piece part;
    part.type = PieceType::kFixedText;
    part.value = std::move(*encoded);
    part.modifier = modifier;
    parts_.push_back(std::move(part));
    return {};
  }
  std::string regexp_value;
  if (regexp_or_wildcard_token == nullptr) {
    regexp_value = segment_wildcard_regexp_;
  } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
    regexp_value = kFullWildcardRegexpValue;
  } else {
    regexp_value = regexp_or_wildcard_token->value;
  }
  // Going through the regexp first makes "(.*)" the same part as "*".
  PieceType type = PieceType::kRegexp;
  if (regexp_value == segment_wildcard_regexp_) {
    type = PieceType::kSegmentWildcard;
    regexp_value.clear();
  } else if (regexp_value == kFullWildcardRegexpValue) {
    type = PieceType::kFullWildcard;
    regexp_value.clear();
  }
  std::string name;
  if (name_token != nullptr) {
    name = name_token->value;
  } else if (regexp_or_wildcard_token != nullptr) {
    name = std::to_string(next_numeric_name_);
    ++next_numeric_name_;
  }
  if (is_a_duplicate_name(name)) {
    return make_error(ErrorCode::kInvalidPattern, "duplicate group name '" + name + "'");
  }
  auto encoded_prefix = encoding_callback_(prefix);
  if (!encoded_prefix) return unexpected(encoded_prefix.error());
  auto encoded_suffix = encoding_callback_(suffix);
  if (!encoded_suffix) return unexpected(encoded_suffix.error());
  Piece part;
  part.type = type;
  part.value = std::move(regexp_value);
  part.modifier = modifier;
  part.name = std::move(name);
  part.prefix = std::move(*encoded_prefix);
  part.suffix = std::move(*encoded_suffix);
  parts_.push_back(std::move(part));
  return {};
}

Result<std::vector<Piece>> PatternParser::run() {
  while (index_ < tokens_.size()) {
    const Token* char_token = try_to_consume_a_token(TokenType::kChar);
    const Token* name_token = try_to_consume_a_token(TokenType::kName);
    const Token* regexp_or_wildcard_token = try_to_consume_a_regexp_or_wildcard_token(name_token);
    if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
      std::string prefix;
      if (char_token != nullptr) prefix = char_token->value;
      if (!prefix.empty() && prefix != options_.prefix_code_point) {
        pending_fixed_value_ += prefix;
        prefix.clear();
      }
      if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) {
        return unexpected(r.error());
      }
      const Token* modifier_token = try_to_consume_a_modifier_token();
      if (auto r = add_a_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
          !r) {
        return unexpected(r.error());
      }
      continue;
    }
    const Token* fixed_token = char_token;
    if (fixed_token == nullptr) fixed_token = try_to_consume_a_token(TokenType::kEscapedChar);
    if (fixed_token != nullptr) {
      pending_fixed_value_ += fixed_token->value;
      continue;
    }
    const Token* open_token = try_to_consume_a_token(TokenType::kOpen);
    if (open_token != nullptr) {
      std::string prefix = consume_text();
      const Token* inner_name_token = try_to_consume_a_token(TokenType::kName);
      const Token* inner_regexp_token = try_to_consume_a_regexp_or_wildcard_token(inner_name_token);
      std::string suffix = consume_text();
      if (auto r = consume_a_required_token(TokenType::kClose); !r) return unexpected(r.error());
      const Token* modifier_token = try_to_consume_a_modifier_token();
      if (auto r = add_a_part(prefix, inner_name_token, inner_regexp_token, suffix, modifier_token);
          !r) {
        return unexpected(r.error());
      }
      continue;
    }
    if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) {
      return unexpected(r.error());
    }
    if (auto r = consume_a_required_token(TokenType::kEnd); !r) return unexpected(r.error());
  }
  return std::move(parts_);
}

}  // namespace

Result<std::vector<Piece>> parse_a_pattern_string(std::string_view input, const Options& options,
                                                  const EncodingCallback& encoding_callback) {
  auto tokens = tokenize(utf8_to_code_points(input), TokenizePolicy::kStrict);
  if (!tokens) return unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encoding_callback).run();
}

}  // namespace orvane::urlpattern
