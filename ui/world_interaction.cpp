/*
 * Turns the world window's mouse events into one press that holds the run until its release, and
 * builds the pop-up menu whose entries change the pacing delay, the colour scheme and save the
 * picture. The event filter installed by the constructor sees every event of the world window
 * first. A press pauses the simulation, and the release of its last button maps the press and
 * release points to grid cells and acts by the simulation's mode. The press state (press_point_,
 * button_down_, paused_before_press_, menu_opened_) lives across these calls, and end_press resets
 * it whether the release reaches the window or the menu takes it.
 */
#include "ui/world_interaction.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "engine/agent_information.h"
#include "engine/cycle_driver.h"
#include "engine/user_edits.h"
#include "settings/options_model.h"
#include "ui/agent_info_window.h"
#include "ui/file_saving.h"
#include "ui/main_window.h"
#include "ui/new_agent_chooser.h"
#include "ui/options_dialog.h"
#include "ui/world_geometry.h"
#include "ui/world_view.h"
#include "ui/world_window.h"

namespace kivra::ui {

// For example, with cells of 10 pixels, x = 14 gives 1.4 and cell 1, x = 25 gives 2.5 and cell 2,
// and x = 35 gives 3.5 and cell 4.
QPoint pointer_cell(const QPoint& client_point, int cell_size) {
  // Guards the division; the result (0, 0) fails the in-world test of world_mouse_up, which counts
  // cells from 1.
  if (cell_size <= 0) return {0, 0};
  const auto cell = [cell_size](int v) { return static_cast<int>(std::nearbyint(v / static_cast<double>(cell_size))); };
  return {cell(client_point.x()), cell(client_point.y())};
}

// Parented to the world window, so Qt deletes it with that window.
WorldInteraction::WorldInteraction(Simulation& sim, Windows& windows, WorldWindow& world, DesktopServices& services)
    : QObject(&world), sim_(sim), windows_(windows), world_(world), services_(services) {
  setObjectName("WorldInteraction");
  build_menu();
  // The status bar follows the pointer without a button held.
  world_.setMouseTracking(true);
  // The menu is built before this line, so the menu_ that eventFilter pops up already exists.
  world_.installEventFilter(this);
}

// The action groups are exclusive, so checking one entry unchecks the others of its group. Each
// Delay entry carries its milliseconds as data, which delay_item searches.
void WorldInteraction::build_menu() {
  menu_ = new QMenu(&world_);
  menu_->setObjectName("PopupMenu");
  connect(menu_, &QMenu::aboutToHide, this, &WorldInteraction::menu_closed);

  QMenu* delay = menu_->addMenu("Delay");
  delay->setObjectName("DelayMenu");
  delay_items_ = new QActionGroup(this);
  // ms is captured by value, so each entry reports its own delay.
  for (int ms : kDelayEntries) {
    QAction* item = delay->addAction(QString::number(ms));
    item->setCheckable(true);
    item->setData(ms);
    delay_items_->addAction(item);
    connect(item, &QAction::triggered, this, [this, ms] { delay_item_click(ms); });
  }

  QMenu* colour = menu_->addMenu("Color");
  colour->setObjectName("ColorMenu");
  auto* colour_items = new QActionGroup(this);
  bold_veng_item_ = colour->addAction("Boldness x Vengefulness");
  remb_grat_item_ = colour->addAction("Remembrance x Gratefulness");
  for (QAction* item : {bold_veng_item_, remb_grat_item_}) {
    item->setCheckable(true);
    colour_items->addAction(item);
  }
  bold_veng_item_->setChecked(true);
  connect(bold_veng_item_, &QAction::triggered, this, [this] { color_item_click(true); });
  connect(remb_grat_item_, &QAction::triggered, this, [this] { color_item_click(false); });

  menu_->addSeparator();
  save_picture_item_ = menu_->addAction("Save Picture as PNG...");
  save_picture_item_->setObjectName("SavePictureItem");
  connect(save_picture_item_, &QAction::triggered, this, &WorldInteraction::save_picture_click);
}

// For example, seed 42 after 150 cycles gives world_seed42_cycle150.png; with no main window or no
// seed the name is world.png.
void WorldInteraction::save_picture_click() {
  // The picture of the moment the user asked for; a run waits while the
  // file dialog is open.
  const QByteArray png = png_of(world_.picture().image());
  const std::optional<int32_t> seed = windows_.main ? windows_.main->run_seed() : std::nullopt;
  // Named after the cycles completed, as News shows them.
  const QString name =
      seed ? QString("world_seed%1_cycle%2.png").arg(*seed).arg(cycles_completed(sim_)) : QString("world.png");
  save_file_as(services_, &world_, {"The picture of the world", "Save the Picture of the World", name, "PNG pictures (*.png)"},
               png);
}

// A linear search over the group's entries, matching each entry's data against ms.
QAction* WorldInteraction::delay_item(int ms) const {
  for (QAction* item : delay_items_->actions())
    if (item->data().toInt() == ms) return item;
  return nullptr;
}

// Screen point to client point, then to cell; the press point is kept in screen coordinates and
// converted here at the release.
QPoint WorldInteraction::cell_at(const QPoint& screen_point) const {
  return pointer_cell(world_.mapFromGlobal(screen_point), world_.cell_size());
}

// Cells outside the grid show too, such as (0,0) beyond the top-left edge.
void WorldInteraction::world_mouse_move(const QPoint& screen_point) {
  const QPoint c = cell_at(screen_point);
  world_.set_status_text(QString("(%1,%2)").arg(c.x()).arg(c.y()));
}

// The run halts after its current turn while the button is held.
void WorldInteraction::world_mouse_down(const QPoint& screen_point) {
  press_point_ = screen_point;
  button_down_ = true;
  // A press on an already paused run leaves it paused at the release; only a pause made here is
  // undone by end_press.
  if (sim_.paused) {
    paused_before_press_ = true;
  } else {
    sim_.paused = true;
    paused_before_press_ = false;
  }
}

void WorldInteraction::world_mouse_up(const QPoint& screen_point) {
  // A pop-up menu opened during the press cancels the action; the press still ends below.
  if (!menu_opened_) {
    const QPoint from = cell_at(press_point_);
    const QPoint to = cell_at(screen_point);
    const TSimParams& p = sim_.params;
    const auto in_world = [&p](const QPoint& c) {
      return c.x() >= 1 && c.x() <= grid_columns(p) && c.y() >= 1 && c.y() <= grid_rows(p);
    };
    // Both cells must lie in columns 1..grid_columns and rows 1..grid_rows. Obstacle mode is
    // checked before new-agent mode and uses both cells as the outline's corners; the other two
    // cases use only the release cell.
    if (in_world(from) && in_world(to)) {
      if (sim_.obstacle_mode) {
        toggle_obstacle_outline(sim_, from.x(), from.y(), to.x(), to.y());
      } else if (sim_.new_agent_mode) {
        const auto* chooser = qobject_cast<NewAgentChooser*>(windows_.new_agent);
        // Without a chooser window the agent gets default traits.
        place_new_agent(sim_, to.x(), to.y(), chooser ? chooser->chosen() : ChosenTraits{});
      } else {
        show_agent_info(to.x(), to.y());
      }
    }
  }
  end_press();
}

// The run goes on again unless the user had paused it before the press.
void WorldInteraction::end_press() {
  if (!paused_before_press_) sim_.paused = false;
  menu_opened_ = false;
  button_down_ = false;
}

void WorldInteraction::popup_menu_opened() { menu_opened_ = true; }

// The menu opens on the press and takes the release itself, so the world
// window never sees it; without this the run would stay held after the menu.
void WorldInteraction::menu_closed() {
  if (button_down_) end_press();
}

// Values below kFirstSlot hold no agent; without an agent information window nothing is shown.
void WorldInteraction::show_agent_info(int x, int y) {
  const int s = sim_.world[x][y];
  if (s < kFirstSlot) return;
  auto* info = qobject_cast<AgentInfoWindow*>(windows_.agent_info);
  if (!info) return;
  info->show_lines(agent_information(sim_, s, sim_.output.decimal_separator));
}

// The options dialog's Delay list gets the index of the matching entry, so the dialog and the menu
// agree; the delay itself is stored last, narrowed to 16 bits.
void WorldInteraction::delay_item_click(int ms) {
  check_delay_item(ms);
  if (windows_.options) {
    const auto& entries = kDelayEntries;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
      if (entries[i] == ms) windows_.options->model().select(OptionsList::delay, i);
    windows_.options->show_model();
  }
  sim_.params.delay = static_cast<int16_t>(ms);
}

// The options model and the menu follow the new scheme before the whole world is redrawn with it.
void WorldInteraction::color_item_click(bool bold_veng) {
  check_colour_item(bold_veng);
  if (windows_.options) {
    windows_.options->model().set_checked(OptionsBox::show_bold_veng, bold_veng);
    windows_.options->show_model();
  }
  sim_.params.show_bold_veng = bold_veng;
  redraw_world(sim_, windows_);
}

void WorldInteraction::check_delay_item(int ms) {
  if (QAction* item = delay_item(ms)) item->setChecked(true);
}

// Never null once build_menu has run.
void WorldInteraction::check_colour_item(bool bold_veng) { colour_item(bold_veng)->setChecked(true); }

// Paints into the picture's image; update() only schedules the window's repaint.
void WorldInteraction::repaint_world() {
  world_.picture().paint_world(sim_);
  world_.update();
}

// Events of other objects go on untouched. Presses and releases are consumed so the world window
// never handles them; moves go on to it after the status text.
bool WorldInteraction::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &world_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // A second button pressed while one is held is part of the same press.
      const auto* e = static_cast<QMouseEvent*>(event);
      // buttons() holds the state after the event and button() the one that changed; any other
      // held button means a press is already under way.
      if (!(e->buttons() & ~e->button())) world_mouse_down(e->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // The press ends when its last button is released.
      const auto* e = static_cast<QMouseEvent*>(event);
      // button_down_ drops a release whose press was never seen by this filter.
      if (button_down_ && e->buttons() == Qt::NoButton) world_mouse_up(e->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseMove:
      world_mouse_move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return false;
    case QEvent::ContextMenu:
      // The flag is set before the menu pops up, so the release that follows only ends the press.
      popup_menu_opened();
      menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default: return false;
  }
}

}  // namespace kivra::ui
