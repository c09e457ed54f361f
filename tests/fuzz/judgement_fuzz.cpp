// The judgement of any command from any page address and labels, with the right key: it never
// fails to decide, and only the exit command from the allowed origins is admitted as a group
// command.
//
// Input: command "\n" page address "\n" label.

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "page_bridge/access_policy.h"
#include "page_bridge/names.h"
#include "page_bridge/request_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const auto policy = *bridge::resolve_access_policy("game.orvane.test");
  fuzzing::Input input(data, size);
  const bridge::Command command = bridge::parse_command(std::string(input.field()));
  auto page = url::parse(input.field());
  if (!page) return 0;
  const std::string_view label = input.rest();

  const auto judgement = bridge::judge(policy, bridge::JudgeInput{command, *page, label, label});
  if (const auto* admitted = std::get_if<bridge::Admitted>(&judgement)) {
    const bool channel = command.text == bridge::kChannelFetchCommand;
    const bool exit = command.text == bridge::kExitCommand && label == "main";
    if (command.group && !channel && !exit) __builtin_trap();
    if (!command.group && !bridge::is_own_origin(*page)) __builtin_trap();
  }
  return 0;
}
