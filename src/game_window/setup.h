#pragma once

#include <string>

#include "base/result.h"
#include "shell/app.h"

namespace orvane {

// Creates the main window on the game address. Called once by the shell when its loop is ready.
Result<void, std::string> set_up_main_window(shell::App& app);

}  // namespace orvane
