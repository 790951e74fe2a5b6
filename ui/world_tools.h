#pragma once
// The two tool buttons of the main window that set what a click in the world
// does (place obstacles, place new agents), the chooser's Done, and the close
// of the world window, which ends either mode.

#include "engine/simulation.h"
#include "settings/options_model.h"
#include "ui/windows.h"

namespace kivra::ui {

// Obstacle mode on or off, with or without a run. Turned on, it ends
// new-agent mode, shows the world view and gives it the no-drop cursor.
void obstacles_button_click(Simulation& sim, Windows& windows);

// During a run: new-agent mode on or off. Turned on, it ends obstacle mode,
// shows the world view and the chooser, and gives the world the hourglass
// cursor. Between runs the button empties the whole world instead.
void new_agent_button_click(Simulation& sim, Windows& windows);

// The chooser's Done: new-agent mode ends and the chooser is hidden.
void new_agent_done(Simulation& sim, Windows& windows);

// The user closed the world window: the mode in force ends as its button
// would end it, then the View menu's World entry turns the world view off.
void world_window_closed(Simulation& sim, Windows& windows);

// What an applied OK of the options asks of the world window's pop-up menu
// (the Delay and Color entries checked) and of the chooser (its lists shown
// and its height).
void follow_applied_options(const Windows& windows, const WindowEffects& effects);

}  // namespace kivra::ui
