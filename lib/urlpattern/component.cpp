#include "urlpattern/component.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "urlpattern/regexp_translation.h"
#include "urlpattern/unicode.h"

namespace orvane::urlpattern {

// Matching limits. ICU counts the time limit in ticks of 10,000 match-engine steps, roughly a
// millisecond each in a release build; the stack limit caps the backtracking stack in bytes.
// Either one ends a runaway match with an error instead of hanging or exhausting memory. Real
// URL patterns match in a few thousand steps. A pattern of many wildcards around fixed text
// ("*****x") backtracks polynomially when it fails, and every such match runs to the limit,
// so the limit is kept short: building a pattern matches its protocol against the special
// schemes, and each test() or exec() runs up to eight matches.
constexpr int32_t kMatchTimeLimit = 10;
constexpr int32_t kMatchStackLimit = 8 * 1024 * 1024;

class CompiledRegexp {
 public:
  explicit CompiledRegexp(std::unique_ptr<icu::RegexPattern> pattern)
      : pattern_(std::move(pattern)) {}
  const icu::RegexPattern& pattern() const { return *pattern_; }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

std::string escape_a_regexp_string(std::string_view input) {
  static constexpr std::string_view kSyntax = ".+*?^${}()[]|/\\";
  std::string result;
  for (char c : input) {
    if (kSyntax.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

std::string escape_a_pattern_string(std::string_view input) {
  static constexpr std::string_view kSyntax = "+*?:{}()\\";
  std::string result;
  for (char c : input) {
    if (kSyntax.find(c) != std::string_view::npos) result += '\\';
    result += c;
  }
  return result;
}

RegexpAndNameList generate_a_regular_expression_and_name_list(const std::vector<Piece>& part_list,
                                                              const Options& options) {
  std::string result = "^";
  std::vector<std::string> name_list;
  for (const Piece& part : part_list) {
    const std::string modifier = convert_a_modifier_to_a_string(part.modifier);
    if (part.type == PieceType::kFixedText) {
      if (part.modifier == PieceModifier::kNone) {
        result += escape_a_regexp_string(part.value);
      } else {
        result += "(?:" + escape_a_regexp_string(part.value) + ")" + modifier;
      }
      continue;
    }
    name_list.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PieceType::kSegmentWildcard) {
      regexp_value = generate_a_segment_wildcard_regexp(options);
    } else if (part.type == PieceType::kFullWildcard) {
      regexp_value = kFullWildcardRegexpValue;
    }
    const bool repeating =
        part.modifier == PieceModifier::kZeroOrMore || part.modifier == PieceModifier::kOneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeating) {
        result += "(" + regexp_value + ")" + modifier;
      } else {
        result += "((?:" + regexp_value + ")" + modifier + ")";
      }
      continue;
    }
    const std::string prefix = escape_a_regexp_string(part.prefix);
    const std::string suffix = escape_a_regexp_string(part.suffix);
    if (!repeating) {
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
      continue;
    }
    // (?:<prefix>((?:<regexp>)(?:<suffix><prefix>(?:<regexp>))*)<suffix>)?
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    if (part.modifier == PieceModifier::kZeroOrMore) result += "?";
  }
  result += "$";
  return {std::move(result), std::move(name_list)};
}

std::string generate_a_pattern_string(const std::vector<Piece>& part_list, const Options& options) {
  std::string result;
  for (std::size_t index = 0; index < part_list.size(); ++index) {
    const Piece& part = part_list[index];
    const Piece* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
    const Piece* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
    const std::string modifier = convert_a_modifier_to_a_string(part.modifier);
    if (part.type == PieceType::kFixedText) {
      if (part.modifier == PieceModifier::kNone) {
        result += escape_a_pattern_string(part.value);
      } else {
        result += "{" + escape_a_pattern_string(part.value) + "}" + modifier;
      }
      continue;
    }
    const bool custom_name = part.name.empty() || !is_ascii_digit(part.name[0]);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    if (!needs_grouping && custom_name && part.type == PieceType::kSegmentWildcard &&
        part.modifier == PieceModifier::kNone && next_part != nullptr &&
        next_part->prefix.empty() && next_part->suffix.empty()) {
      // A following name character or numbered group would otherwise read as part of the name.
      if (next_part->type == PieceType::kFixedText) {
        needs_grouping = !next_part->value.empty() &&
                         is_valid_name_code_point(first_code_point(next_part->value), false);
      } else {
        needs_grouping = !next_part->name.empty() && is_ascii_digit(next_part->name[0]);
      }
    }
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PieceType::kFixedText && !previous_part->value.empty() &&
        !options.prefix_code_point.empty() &&
        last_code_point(previous_part->value) == first_code_point(options.prefix_code_point)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_a_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PieceType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PieceType::kSegmentWildcard && !custom_name) {
      result += "(" + generate_a_segment_wildcard_regexp(options) + ")";
    } else if (part.type == PieceType::kFullWildcard) {
      if (!custom_name &&
          (previous_part == nullptr || previous_part->type == PieceType::kFixedText ||
           previous_part->modifier != PieceModifier::kNone || needs_grouping ||
           !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(kFullWildcardRegexpValue) + ")";
      }
    }
    if (part.type == PieceType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_a_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier;
  }
  return result;
}

Result<std::shared_ptr<const CompiledRegexp>> compile_regexp(std::string_view ecmascript,
                                                             IgnoreCase ignore_case) {
  auto translated = translate_regexp_to_icu(ecmascript);
  if (!translated) return unexpected(translated.error());
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(translated->data(), static_cast<int32_t>(translated->size())));
  const uint32_t flags = ignore_case == IgnoreCase::kYes ? UREGEX_CASE_INSENSITIVE : 0;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(source, flags, parse_error, status));
  if (U_FAILURE(status) || pattern == nullptr) {
    return make_error(
        ErrorCode::kInvalidRegexp,
        "invalid regular expression /" + std::string(ecmascript) + "/: " + u_errorName(status));
  }
  return std::shared_ptr<const CompiledRegexp>(
      std::make_shared<CompiledRegexp>(std::move(pattern)));
}

Result<std::optional<GroupValues>> regexp_exec(const CompiledRegexp& regexp,
                                               std::string_view input) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(input.data(), static_cast<int32_t>(input.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(regexp.pattern().matcher(text, status));
  if (U_FAILURE(status) || matcher == nullptr) {
    return make_error(ErrorCode::kInvalidRegexp,
                      std::string("cannot run regexp: ") + u_errorName(status));
  }
  matcher->setTimeLimit(kMatchTimeLimit, status);
  matcher->setStackLimit(kMatchStackLimit, status);
  const bool matched = matcher->matches(status);
  if (U_FAILURE(status)) {
    return make_error(ErrorCode::kMatchLimitExceeded,
                      std::string("regexp match stopped: ") + u_errorName(status));
  }
  if (!matched) return std::optional<GroupValues>();
  GroupValues groups;
  const int32_t count = matcher->groupCount();
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t start = matcher->start(i, status);
    if (U_FAILURE(status) || start < 0) {
      status = U_ZERO_ERROR;
      groups.emplace_back(std::nullopt);
      continue;
    }
    std::string value;
    matcher->group(i, status).toUTF8String(value);
    groups.emplace_back(std::move(value));
  }
  return std::optional<GroupValues>(std::move(groups));
}

Result<Component> compile_a_component(std::string_view input,
                                      const EncodingCallback& encoding_callback,
                                      const Options& options) {
  auto part_list = parse_a_pattern_string(input, options, encoding_callback);
  if (!part_list) return unexpected(part_list.error());
  RegexpAndNameList generated = generate_a_regular_expression_and_name_list(*part_list, options);
  auto regexp = compile_regexp(generated.regular_expression, options.ignore_case);
  if (!regexp) return unexpected(regexp.error());
  Component component;
  component.pattern_string = generate_a_pattern_string(*part_list, options);
  component.regular_expression = std::move(*regexp);
  component.group_name_list = std::move(generated.name_list);
  for (const Piece& part : *part_list) {
    if (part.type == PieceType::kRegexp) component.has_regexp_groups = true;
    if (part.type != PieceType::kFixedText) {
      component.empty_capture_is_unmatched.push_back(part.modifier == PieceModifier::kOptional &&
                                                     part.prefix.empty() && part.suffix.empty());
    }
  }
  return component;
}

bool protocol_component_matches_a_special_scheme(const Component& protocol_component) {
  static constexpr std::string_view kSpecialSchemes[] = {"ftp",   "file", "http",
                                                         "https", "ws",   "wss"};
  for (std::string_view scheme : kSpecialSchemes) {
    auto result = regexp_exec(*protocol_component.regular_expression, scheme);
    // A protocol pattern that cannot decide a scheme within the match limit would spend as
    // long on every other one; it counts as matching none.
    if (!result) return false;
    if (result->has_value()) return true;
  }
  return false;
}

}  // namespace orvane::urlpattern
