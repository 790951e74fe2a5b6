#pragma once
// A run saved from the desktop and continued later: Program ▸ "Save Run…"
// writes the paused run to a file of the user's choice, and Program ▸
// "Continue Saved Run…" loads one into the idle program, shows it in every
// window as it stood, and leaves it waiting for Run, which goes on with it.
// The tables go on where the saved run had written them.

#include <QString>
#include <cstdint>
#include <optional>

#include "engine/simulation.h"
#include "ui/windows.h"

namespace kivra::ui {

class DesktopServices;

// A run was loaded from a file and waits for Run to go on with it.
bool saved_run_waiting(const Simulation& sim);

// Whether "Save Run…" can act now: a run is paused where it can be continued
// exactly (the engine has reached its pause, between two turns).
bool run_can_be_saved(const Simulation& sim);

// Asks for a file and saves the paused run in it; a failure is told.
// Returns whether the run was saved.
bool save_run_menu_click(Simulation& sim, Windows& windows, DesktopServices& services);

// Asks for a saved run and loads it with continue_saved_run.
void continue_saved_run_menu_click(Simulation& sim, Windows& windows, DesktopServices& services);

// Loads the saved run in `path` (the menu's choice, or a file given to the
// program); a file that is refused is told and changes nothing. A run loaded
// before and still waiting gives way to it. Returns whether it was loaded.
bool continue_saved_run(Simulation& sim, Windows& windows, DesktopServices& services, const QString& path);

// Replays the run of a study in `run_dir` to `cycle` (nothing: its last)
// into `out` (empty: a new temporary folder), never into the study's folder,
// then shows it in every window, paused, as a saved run is shown: Run goes on
// with it there. A refusal is told and changes nothing. Returns the folder
// the replay writes into (empty when refused).
QString open_study_run(Simulation& sim, Windows& windows, DesktopServices& services, const QString& run_dir,
                       std::optional<int32_t> cycle, const QString& out);

// The waiting run is dropped (the world has been cleared under it): Run
// starts a new run. Its table file stays as far as it was saved.
void forget_saved_run(Simulation& sim);

}  // namespace kivra::ui
