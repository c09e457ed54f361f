#pragma once

// Parsing a pattern string into a part list: the pieces it is made of, in order.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/error.h"

namespace orvane::urlpattern {

enum class IgnoreCase { kNo, kYes };

// How a component's pattern is read: the delimiter a segment wildcard stops at, the prefix
// that a named group implicitly takes along, and whether matching ignores case. Both code
// points are empty or one ASCII character.
struct Options {
  std::string delimiter_code_point;
  std::string prefix_code_point;
  IgnoreCase ignore_case = IgnoreCase::kNo;
};

Options default_options();
Options hostname_options();
Options pathname_options();

// One piece of a parsed pattern string (the standard's "part"): fixed text, or a matching group
// with its optional fixed prefix and suffix and a modifier.
enum class PieceType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class PieceModifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Piece {
  PieceType type = PieceType::kFixedText;
  std::string value;  // fixed text (already encoded) or the regexp of a regexp piece
  PieceModifier modifier = PieceModifier::kNone;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Canonicalises a piece of fixed text for one component; an error fails the parse.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

inline constexpr std::string_view kFullWildcardRegexpValue = ".*";

std::string generate_a_segment_wildcard_regexp(const Options& options);
std::string convert_a_modifier_to_a_string(PieceModifier modifier);

Result<std::vector<Piece>> parse_a_pattern_string(std::string_view input, const Options& options,
                                                  const EncodingCallback& encoding_callback);

}  // namespace orvane::urlpattern
