// A bridge-scheme request as a page could send it: path, headers, body. Decoding must give a
// request or a failure text, and a decoded request is then judged.
//
// Bodies may be long enough to nest hundreds of thousands of levels (bridge_request_fuzz.flags).
//
// Input: path "\n" header lines "Name: value\n"... "\n" (an empty line) body.

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "page_bridge/access_policy.h"
#include "page_bridge/request_decoding.h"

namespace {

const orvane::bridge::AccessPolicy& policy() {
  static const auto resolved = *orvane::bridge::resolve_access_policy("game.orvane.test");
  return resolved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  fuzzing::Input input(data, size);
  const std::string_view path = input.field();
  shell::Headers headers;
  for (std::string_view line = input.field(); !line.empty(); line = input.field()) {
    const auto colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }

  auto head = bridge::decode_scheme_head(path, headers);
  if (!head) {
    if (head.error().empty()) __builtin_trap();  // every failure has a text for the page
    return 0;
  }
  auto body = bridge::decode_scheme_body(head->media_type, std::string(input.rest()));
  if (!body) return 0;
  // A decoded body can be copied, compared and written out: all of these recurse once per level
  // of nesting, so nothing deeper than the bound may come through.
  if (const auto* json = std::get_if<nlohmann::json>(&*body)) {
    const nlohmann::json copy = *json;
    if (copy != *json) __builtin_trap();
    (void)copy.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  }
  const auto judgement =
      bridge::judge(policy(), bridge::JudgeInput{head->command, head->page, "main", "main"});
  if (const auto* refused = std::get_if<bridge::Refused>(&judgement)) {
    if (refused->message.find(head->command.text) == std::string::npos) __builtin_trap();
  }
  return 0;
}
