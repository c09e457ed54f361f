// The scripts a window's pages get: every piece once, in the order the pages depend on, joined
// so that they take effect once per realm.

#include "launcher/window_scripts.h"

#include <gtest/gtest.h>

#include "game_window/game_address.h"
#include "page_bridge/names.h"
#include "page_bridge/page_scripts.h"
#include "page_bridge/scripts.h"

namespace orvane {
namespace {

std::string replaced(std::string_view text, std::string_view token, std::string_view value) {
  std::string out(text);
  const auto at = out.find(token);
  EXPECT_NE(at, std::string::npos) << token;
  if (at != std::string::npos) out.replace(at, token.size(), value);
  EXPECT_EQ(out.find(token), std::string::npos) << token;
  return out;
}

std::string in_function(std::string_view body) {
  return "(function () { " + std::string(body) + " })();";
}

TEST(WindowScripts, AreTheBridgeTheFacilitiesThePageApiThenTheMarksJoinedOnce) {
  // A key and a label that need escaping, to see them written in as literals.
  const bridge::Bridge bridge("key\"'</script>", bridge::AccessPolicy{}, {});
  const std::vector<std::string> scripts = window_scripts(bridge, "main\"", true);

  namespace s = bridge::scripts;
  std::string metadata = replaced(s::kMetadata, "__ORVANE_WINDOW_LABEL_LITERAL__", R"("main\"")");
  metadata = replaced(metadata, "__ORVANE_WEBVIEW_LABEL_LITERAL__", R"("main\"")");
  const std::vector<std::string> in_order = {
      std::string(s::kMessageHandlerShim),
      std::string(s::kBootstrap),
      replaced(s::kTransport, "__ORVANE_INVOKE_KEY_LITERAL__", R"("key\"'\u003C/script\u003E")"),
      metadata,
      std::string(s::kCoreBridge),
      in_function(s::kLinkInterceptor),
      in_function(s::kPathConstants),
      in_function(s::kEventInternals),
      in_function(s::kDragRegion),
      std::string(s::kApiCore),
      std::string(s::kApiOpener),
      std::string(s::kApiProcess),
      std::string(kNativeFlagScript),
  };
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts.front(), bridge::once_per_realm(in_order, bridge::kRealmMark));

  // Without the global page API, the same but for its three scripts.
  std::vector<std::string> without_api = in_order;
  without_api.erase(without_api.begin() + 9, without_api.begin() + 12);
  EXPECT_EQ(window_scripts(bridge, "main\"", false),
            std::vector<std::string>{bridge::once_per_realm(without_api, bridge::kRealmMark)});
}

}  // namespace
}  // namespace orvane
