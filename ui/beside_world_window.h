#pragma once
// Where the agent information window and the new-agent chooser appear: beside
// the world window, so that the world stays in view while they are open.

#include <QWidget>

#include "ui/windows.h"

namespace kivra::ui {

// Right of the world window, top to top, when there is room for the window
// between the world window and the right edge of the screen; otherwise left
// of it, at the top of the screen when the main window lies lower than the
// window is high, else just below the main window.
void place_beside_world_window(QWidget& window, const Windows& windows);

}  // namespace kivra::ui
