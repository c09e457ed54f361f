#pragma once

// The page scripts of the bridge, embedded verbatim from scripts/*.js at build time.

#include <string_view>

namespace orvane::bridge::scripts {

// Set up in every top-level page, in this order, before the command groups' scripts.
extern const std::string_view kMessageHandlerShim;
extern const std::string_view kBootstrap;
extern const std::string_view kTransport;  // holds __ORVANE_INVOKE_KEY_LITERAL__
extern const std::string_view kMetadata;   // holds the two label literal tokens
extern const std::string_view kCoreBridge;

// Command groups' scripts: function bodies, wrapped before injection.
extern const std::string_view kLinkInterceptor;  // "opener"
extern const std::string_view kPathConstants;    // "path"
extern const std::string_view kEventInternals;   // "event"
extern const std::string_view kDragRegion;       // "window"

// The page API: the global bridge object and its two application namespaces.
extern const std::string_view kApiCore;
extern const std::string_view kApiOpener;
extern const std::string_view kApiProcess;

}  // namespace orvane::bridge::scripts
