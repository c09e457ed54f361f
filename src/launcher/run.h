#pragma once

namespace orvane {

// The program's whole life: assembles the application, runs its event loop and ends the process.
// Reads no arguments, no environment setting of its own and no file.
[[noreturn]] void run();

}  // namespace orvane
