/*
 * Moves a window against the world window's frame: right of it when it fits, else left of it.
 */
#include "ui/beside_world_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/main_window.h"
#include "ui/world_window.h"

namespace kivra::ui {

void place_beside_world_window(QWidget& window, const Windows& windows) {
  if (!windows.world) return;
  const QScreen* screen = windows.world->screen() ? windows.world->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect world = windows.world->frameGeometry();
  const QRect frame = window.frameGeometry();
  // QRect::right() is left + width - 1, so a world frame at x 0 with width 800 gives 800, the
  // first free column.
  const int world_right = world.right() + 1;
  // The test is strict, so a window that fits exactly goes to the left.
  if (frame.width() < screen->geometry().right() + 1 - world_right) {
    window.move(world_right, world.top());
    return;
  }
  int top = 0;
  if (windows.main) {
    const QRect main = windows.main->frameGeometry();
    top = main.top() > frame.height() ? 0 : main.bottom() + 1;
  }
  window.move(world.left() - frame.width(), top);
}

}  // namespace kivra::ui
