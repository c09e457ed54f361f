// A message posted to the bridge's message handler: any text at all.

#include <cstdint>
#include <string>

#include "page_bridge/access_policy.h"
#include "page_bridge/request_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const auto policy = *bridge::resolve_access_policy("game.orvane.test");
  static const auto page = *url::parse("https://game.orvane.test/launcher.php");

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = bridge::decode_message(text);
  if (!message) {
    if (message.error().rfind("invalid bridge message: ", 0) != 0) __builtin_trap();
    return 0;
  }
  // Whatever was decoded can be written back for the page.
  (void)message->payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  (void)bridge::judge(policy, "key",
                      bridge::JudgeInput{message->command, message->invoke_key, &page, "main", "main"});
  return 0;
}
