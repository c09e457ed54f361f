#pragma once

// The page bridge: the scripts that set it up in pages, the "ipc" scheme and message handler
// that receive bridge requests, the judgement against the access policy, and the dispatch to
// command groups.

#include <memory>
#include <string>

#include "shell/app.h"

namespace orvane::bridge {

// Registers the command groups after the application's facilities, the "ipc" scheme and the
// message handler on `builder`. `invoke_key` is this run's key; the access policy is read from
// the application's descriptor.
void install_page_bridge(shell::AppBuilder& builder, std::string invoke_key);

// The scripts that open every page, with this run's key and the labels written in as literals.
std::vector<std::string> leading_scripts(const std::string& invoke_key,
                                         const std::string& window_label,
                                         const std::string& webview_label);

}  // namespace orvane::bridge
