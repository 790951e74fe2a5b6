#pragma once
// The user's hand in the world window: the pointer's cell in the status bar,
// a press that holds the run until the release, and the release that toggles
// obstacles, places a new agent or shows an agent's details; the pop-up menu
// with the pacing delay and the colour scheme, and the saving of the world's
// picture as PNG.

#include <QObject>
#include <QPoint>

#include "engine/simulation.h"
#include "ui/windows.h"

class QAction;
class QActionGroup;
class QMenu;

namespace kivra::ui {

class DesktopServices;
class WorldWindow;

// The cell under a point of the world window's client area: each coordinate
// divided by the cell size and rounded to the nearest integer, halves to the
// even one. The client area's origin stands where the window frame's border
// and title bar end, so no frame offsets enter.
QPoint pointer_cell(const QPoint& client_point, int cell_size);

class WorldInteraction : public QObject {
  Q_OBJECT

 public:
  // Watches the world window's mouse and pop-up menu from now on.
  WorldInteraction(Simulation& sim, Windows& windows, WorldWindow& world, DesktopServices& services);

  // The handlers, with the pointer's screen position.
  void world_mouse_down(const QPoint& screen_point);
  void world_mouse_up(const QPoint& screen_point);
  void world_mouse_move(const QPoint& screen_point);
  void popup_menu_opened();
  void delay_item_click(int ms);
  void color_item_click(bool bold_veng);
  // Asks for a file and saves the world's picture as the window shows it:
  // the world view's image, every cell at its place and size, in PNG.
  void save_picture_click();

  // The agent information window for the agent on (x, y); nothing for an
  // empty cell or an obstacle.
  void show_agent_info(int x, int y);

  // What the options' apply checks in the pop-up menu.
  void check_delay_item(int ms);
  void check_colour_item(bool bold_veng);
  // The world window's picture drawn anew from the grid, without the pacing
  // wait of a redraw during a run.
  void repaint_world();

  QPoint press_point() const { return press_point_; }
  bool paused_before_press() const { return paused_before_press_; }
  bool menu_opened() const { return menu_opened_; }
  QMenu* popup_menu() const { return menu_; }
  QAction* delay_item(int ms) const;  // null when the menu has no such entry
  QAction* colour_item(bool bold_veng) const { return bold_veng ? bold_veng_item_ : remb_grat_item_; }
  QAction* save_picture_item() const { return save_picture_item_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menu();
  QPoint cell_at(const QPoint& screen_point) const;
  void end_press();
  void menu_closed();

  Simulation& sim_;
  Windows& windows_;
  WorldWindow& world_;
  DesktopServices& services_;
  QMenu* menu_ = nullptr;
  QActionGroup* delay_items_ = nullptr;
  QAction* bold_veng_item_ = nullptr;
  QAction* remb_grat_item_ = nullptr;
  QAction* save_picture_item_ = nullptr;

  QPoint press_point_;
  bool paused_before_press_ = false;
  bool menu_opened_ = false;
  bool button_down_ = false;  // a press whose release has not come yet
};

}  // namespace kivra::ui
