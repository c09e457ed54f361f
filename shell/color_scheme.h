#pragma once

namespace orvane::shell {

// Makes the toolkit follow the desktop's light or dark preference, read from the desktop settings
// portal on the session bus: once now and again on every change. Asynchronous, so nothing waits
// on the bus; when the portal cannot be reached the toolkit's own setting stays and nothing is
// printed. Starting it again does nothing.
void follow_desktop_color_scheme();

}  // namespace orvane::shell
