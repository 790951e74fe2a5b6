/*
 * Switches the world window between obstacle mode and new-agent mode, keeping the simulation's
 * flags, the main window's two tool buttons, the chooser's visibility and the world's cursor in
 * step. Turning one mode on clears the other's flag and button, so at most one is on after either
 * handler. Each helper checks that its window exists before touching it. world_window_closed ends
 * a mode by calling the button handlers again.
 */
#include "ui/world_tools.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>

#include "ui/clear_world.h"
#include "ui/main_window.h"
#include "ui/new_agent_chooser.h"
#include "ui/world_window.h"
#include "ui/world_interaction.h"

namespace kivra::ui {

namespace {

// A member function pointer lets one helper set either tool button.
void set_button(QToolButton* (MainWindow::*button)() const, const Windows& windows, bool pressed) {
  if (windows.main) (windows.main->*button)()->setChecked(pressed);
}

void set_world_cursor(const Windows& windows, Qt::CursorShape shape) {
  if (windows.world) windows.world->setCursor(shape);
}

void hide_chooser(const Windows& windows) {
  if (windows.new_agent) windows.new_agent->hide();
}

// As the View menu's World entry does when it is checked.
void turn_world_view_on(const Windows& windows) {
  // setChecked does not emit triggered, so the menu's handler is called by hand.
  if (!windows.main) return;
  windows.main->world_action()->setChecked(true);
  windows.main->world_menu_click();
}

}  // namespace

void obstacles_button_click(Simulation& sim, Windows& windows) {
  // Turning off leaves new-agent mode and the chooser as they are.
  if (sim.obstacle_mode) {
    sim.obstacle_mode = false;
    set_button(&MainWindow::obstacles_button, windows, false);
    set_world_cursor(windows, Qt::CrossCursor);
    return;
  }
  sim.obstacle_mode = true;
  sim.new_agent_mode = false;
  set_button(&MainWindow::new_agent_button, windows, false);
  hide_chooser(windows);
  set_button(&MainWindow::obstacles_button, windows, true);
  // Raised, activated and focused so the world window is in front for the clicks that follow.
  if (!sim.params.show_world) turn_world_view_on(windows);
  if (windows.world) {
    windows.world->raise();
    windows.world->activateWindow();
    windows.world->setFocus();
  }
  set_world_cursor(windows, Qt::ForbiddenCursor);
}

void new_agent_button_click(Simulation& sim, Windows& windows) {
  // clear_world empties the grid; the button stays unchecked.
  if (!sim.running) {
    // Agents are placed only during a run; between runs the button clears.
    set_button(&MainWindow::new_agent_button, windows, false);
    clear_world(sim, windows);
    return;
  }
  if (sim.new_agent_mode) {
    new_agent_done(sim, windows);
    return;
  }
  sim.obstacle_mode = false;
  sim.new_agent_mode = true;
  set_button(&MainWindow::obstacles_button, windows, false);
  set_button(&MainWindow::new_agent_button, windows, true);
  // Tests the window's visibility, where obstacle mode tests the show_world flag.
  if (windows.world && !windows.world->isVisible()) turn_world_view_on(windows);
  if (auto* chooser = qobject_cast<NewAgentChooser*>(windows.new_agent)) {
    chooser->show();
    chooser->activateWindow();
    // The chooser's first list gets the keyboard.
    chooser->list(0)->setFocus();
  }
  set_world_cursor(windows, Qt::WaitCursor);
}

// Obstacle mode is left as it is.
void new_agent_done(Simulation& sim, Windows& windows) {
  sim.new_agent_mode = false;
  hide_chooser(windows);
  set_world_cursor(windows, Qt::CrossCursor);
  set_button(&MainWindow::new_agent_button, windows, false);
}

// Each effect is optional; an absent one leaves its menu entry or the chooser as it is.
void follow_applied_options(const Windows& windows, const WindowEffects& effects) {
  if (WorldInteraction* world = windows.world_interaction) {
    if (effects.delay_menu_entry) world->check_delay_item(*effects.delay_menu_entry);
    if (effects.bold_veng_colours) {
      // A new scheme shows at once: agents drawn in two schemes side by side
      // would misreport their traits.
      const bool changed = !world->colour_item(*effects.bold_veng_colours)->isChecked();
      world->check_colour_item(*effects.bold_veng_colours);
      if (changed) world->repaint_world();
    }
  }
  if (auto* chooser = qobject_cast<NewAgentChooser*>(windows.new_agent))
    if (effects.new_agent_layout) chooser->set_layout(*effects.new_agent_layout);
}

void world_window_closed(Simulation& sim, Windows& windows) {
  // A second click of the obstacle button turns obstacle mode off.
  if (sim.obstacle_mode) obstacles_button_click(sim, windows);
  if (sim.new_agent_mode) new_agent_button_click(sim, windows);
  // trigger() unchecks the checked entry and emits triggered, so the View menu's own handler turns
  // the world view off.
  if (windows.main && windows.main->world_action()->isChecked()) windows.main->world_action()->trigger();
}

}  // namespace kivra::ui
