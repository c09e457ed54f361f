#pragma once

// Names that the page scripts and the native side must agree on; pages rely on some of them.

#include <array>
#include <string_view>

namespace orvane::bridge {

inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kMessageHandler = "ipc";

inline constexpr std::string_view kCallbackHeader = "Orvane-Callback";
inline constexpr std::string_view kErrorHeader = "Orvane-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Orvane-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Orvane-Response";
inline constexpr std::string_view kChannelIdHeader = "Orvane-Channel-Id";

inline constexpr std::string_view kInvokeKeyField = "__ORVANE_INVOKE_KEY__";
// Set on the window, for good, by the first run of the injected scripts in a realm.
inline constexpr std::string_view kRealmMark = "__ORVANE_SCRIPTS_RAN__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__orvane_channel__|fetch";
inline constexpr std::string_view kChannelGroup = "__orvane_channel__";

// The addresses the opener may hand to the desktop, as glob patterns.
inline constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:*", "tel:*", "http://*",
                                                                    "https://*"};

inline constexpr std::string_view kExitCommand = "plugin:process|exit";

}  // namespace orvane::bridge
