// libFuzzer target for the URL Pattern library: compile a pattern from outside text, then match
// outside text against it. Any crash, sanitizer report or hang is a finding.
//
// Input layout: one flag byte, then newline-separated fields: the pattern, the input URL and an
// optional base URL. Flag bits: 1 ignore case, 2 pass the base URL to the constructor as well,
// 4 build the pattern from an init whose pathname is the pattern text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/url_pattern.h"

namespace {

std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (fields.size() < 2) {
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) break;
    fields.push_back(text.substr(0, newline));
    text.remove_prefix(newline + 1);
  }
  fields.push_back(text);
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::urlpattern;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> fields = split_fields(text);

  const std::string pattern_text(fields[0]);
  const std::string input_text(fields.size() > 1 ? fields[1] : std::string_view{});
  std::optional<std::string_view> base;
  if (fields.size() > 2) base = fields[2];

  UrlPatternOptions options;
  options.ignore_case = (flags & 1) != 0 ? IgnoreCase::kYes : IgnoreCase::kNo;

  UrlPatternInput pattern_input = pattern_text;
  if ((flags & 4) != 0) {
    UrlPatternInit init;
    init.pathname = pattern_text;
    if (base) init.base_url = std::string(*base);
    pattern_input = init;
  }
  std::optional<std::string_view> constructor_base;
  if ((flags & 2) != 0) constructor_base = base;

  Result<UrlPattern> pattern = UrlPattern::create(pattern_input, constructor_base, options);
  if (!pattern) return 0;

  // Read every getter so their values are exercised too.
  std::size_t total = pattern->protocol().size() + pattern->username().size() +
                      pattern->password().size() + pattern->hostname().size() +
                      pattern->port().size() + pattern->pathname().size() +
                      pattern->search().size() + pattern->hash().size();
  (void)total;
  (void)pattern->has_regexp_groups();

  Result<bool> matched = pattern->test(input_text, base);
  Result<std::optional<UrlPatternResult>> result = pattern->exec(input_text, base);
  if (matched && result && *matched != result->has_value()) __builtin_trap();

  // The same input as an init: the text becomes the pathname.
  UrlPatternInit init_input;
  init_input.pathname = input_text;
  (void)pattern->exec(init_input);
  return 0;
}
