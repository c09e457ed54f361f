// A message posted to the bridge's message handler: any text at all, long enough to nest
// hundreds of thousands of levels deep (see bridge_message_fuzz.flags).

#include <cstdint>
#include <string>

#include "page_bridge/access_policy.h"
#include "page_bridge/request_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const auto policy = *bridge::resolve_access_policy("game.orvane.test");
  static const auto page = *url::parse("https://game.orvane.test/launcher.php");

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The key is read off the top-level members first, from the whole text or any head of it.
  const auto head = bridge::scan_message_head(text);
  if (head.invoke_key &&
      (head.invoke_key->data() < text.data() ||
       head.invoke_key->data() + head.invoke_key->size() > text.data() + text.size())) {
    __builtin_trap();
  }
  (void)bridge::scan_message_head(text.substr(0, size / 2));
  auto message = bridge::decode_message(text);
  if (!message) {
    if (message.error().rfind("invalid bridge message: ", 0) != 0) __builtin_trap();
    return 0;
  }
  // A message nested too deep keeps nothing of its payload.
  if (message->refusal && !message->payload.is_null()) __builtin_trap();
  // Whatever was decoded can be copied, compared and written back for the page: all of these
  // recurse once per level of nesting.
  const nlohmann::json copy = message->payload;
  if (copy != message->payload) __builtin_trap();
  (void)copy.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  (void)bridge::judge(policy, bridge::JudgeInput{message->command, page, "main", "main"});
  return 0;
}
