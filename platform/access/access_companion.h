// The accessibility bridge as the display's companion: nothing until a
// window of this process is on the screen and a session or accessibility
// bus is configured; then the AT-SPI module (sorvanelix-atspi, loaded with
// dlopen, so that a script that shows nothing loads none of it) is started
// on the tree of the shown windows, and served by the message loop.
#pragma once

#include <memory>

#include "platform/desktop/display.h"

namespace svx::access {

// The companion for the attached display (the host attaches it to a display
// on a screen); `scale`: the screen's device pixels per 96-dpi pixel.
std::unique_ptr<DisplayCompanion> makeAccessCompanion(double scale);

}  // namespace svx::access
