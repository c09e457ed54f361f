#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "url/url.h"

namespace orvane {

// The scripts for the pages of the window labelled `label`, in injection order.
using PageScriptsFor = std::function<std::vector<std::string>(const std::string& label)>;

// Creates the main window on the game address. Called once by the shell when its loop is ready;
// a failure is returned to the shell, which reports it and ends the run with status 101.
Result<void, std::string> set_up_main_window(shell::App& app, const url::Url& game_address,
                                             const PageScriptsFor& page_scripts);

}  // namespace orvane
