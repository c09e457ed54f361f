#pragma once

// A compiled component: a pattern string turned into a part list, then into a regular
// expression (run on ICU), a group name list and the normalised pattern string.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/error.h"
#include "urlpattern/pattern_parser.h"

namespace orvane::urlpattern {

class CompiledRegexp;  // an ICU pattern; defined in component.cpp

struct Component {
  std::string pattern_string;
  std::shared_ptr<const CompiledRegexp> regular_expression;
  std::vector<std::string> group_name_list;
  // Per group: true for a lone optional group, "(<regexp>)?". ECMAScript never lets an optional
  // iteration match the empty string, so there an empty capture means the group did not take
  // part; ICU reports it as matched and empty.
  std::vector<bool> empty_capture_is_unmatched;
  bool has_regexp_groups = false;
};

struct RegexpAndNameList {
  std::string regular_expression;  // ECMAScript syntax, as the standard writes it
  std::vector<std::string> name_list;
};

std::string escape_a_regexp_string(std::string_view input);
std::string escape_a_pattern_string(std::string_view input);

RegexpAndNameList generate_a_regular_expression_and_name_list(const std::vector<Piece>& part_list,
                                                              const Options& options);
std::string generate_a_pattern_string(const std::vector<Piece>& part_list, const Options& options);

Result<Component> compile_a_component(std::string_view input,
                                      const EncodingCallback& encoding_callback,
                                      const Options& options);

// Compiles one ECMAScript regular expression (translated to ICU). Exposed for tests.
Result<std::shared_ptr<const CompiledRegexp>> compile_regexp(std::string_view ecmascript,
                                                             IgnoreCase ignore_case);

// The value of each capture group (nullopt when it did not take part in the match).
using GroupValues = std::vector<std::optional<std::string>>;

// RegExpBuiltinExec, anchored at both ends by the generated expression: nullopt when `input`
// does not match. An error when the match ran past the time or backtracking limit, so a
// hostile pattern cannot hang the caller.
Result<std::optional<GroupValues>> regexp_exec(const CompiledRegexp& regexp,
                                               std::string_view input);

bool protocol_component_matches_a_special_scheme(const Component& protocol_component);

}  // namespace orvane::urlpattern
