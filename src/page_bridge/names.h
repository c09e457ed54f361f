#pragma once

// Names that the page scripts and the native side must agree on; pages rely on some of them.

#include <string_view>

namespace orvane::bridge {

inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kMessageHandler = "ipc";
inline constexpr std::string_view kOwnScheme = "orvane";

inline constexpr std::string_view kCallbackHeader = "Orvane-Callback";
inline constexpr std::string_view kErrorHeader = "Orvane-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Orvane-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Orvane-Response";
inline constexpr std::string_view kChannelIdHeader = "Orvane-Channel-Id";

inline constexpr std::string_view kInvokeKeyField = "__ORVANE_INVOKE_KEY__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__orvane_channel__|fetch";
inline constexpr std::string_view kChannelGroup = "__orvane_channel__";

inline constexpr std::string_view kExitCommand = "plugin:process|exit";

}  // namespace orvane::bridge
