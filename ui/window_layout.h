#pragma once
// Where the program's windows go on the screen: the main window top left,
// News below it, the World right of the main window, History below the World
// and right of News, each touching its neighbours frame to frame; the agent
// information window and the new-agent chooser beside the World. A window
// manager gives each window a frame (borders, title bar) whose size the
// program learns only once the window is on screen, so while the frames of a
// new layout are still unknown, the layout is made again as each frame's size
// arrives. Windows the user moves afterwards stay where the user put them.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <initializer_list>
#include <map>

#include "ui/windows.h"

class QWidget;

namespace kivra::ui {

class WindowLayout : public QObject {
  Q_OBJECT

 public:
  explicit WindowLayout(const Windows& windows);

  // Every window of the layout in its place; at start-up.
  void place_all();
  // The World beside the main window and History below it; after a change
  // of the world's size.
  void place_world_and_history();
  // The World right of the main window, at the top of the screen, when there
  // is room for it; otherwise it keeps its horizontal place.
  void place_world();
  // Right of the World when there is room between it and the screen's right
  // edge (right of History instead where it would lie over History's title
  // bar and the screen has room); otherwise left of it, at the top of the screen when the main window
  // lies lower than the window is high, else just below the main window.
  void place_beside_world(QWidget& window);

  // The rectangle the window's frame covers (or will cover once shown): its
  // position, and its size with the frame's margins.
  QRect frame_of(const QWidget& window) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Placement { none, world_and_history, all };

  void watch(QWidget* window);
  void place(Placement what);
  void move_frame(QWidget& window, const QPoint& top_left);
  // The frame margins of a window on screen, as the window manager tells
  // them; empty while the window is not decorated (or not shown).
  static QMargins own_margins(const QWidget& window);
  // The top at which a window's frame covers none of the title bars of the
  // windows `before` (nor the main window at all), on a screen too small for
  // all the windows side by side.
  int clear_of_title_bars(QRect frame, std::initializer_list<QWidget*> before) const;
  // Overlapping windows of the layout go above the ones placed before them,
  // whose title bars they keep clear of.
  void raise_over_the_others(QWidget& window, std::initializer_list<QWidget*> below);
  QMargins margins_of(const QWidget& window) const;
  // Some window of the layout was placed without knowing any frame, or is
  // on screen and not framed yet.
  bool frames_pending() const;

  const Windows& windows_;
  QMargins learned_;                             // the margins last seen on one of the windows
  std::map<const QWidget*, QMargins> assumed_;   // the margins each window was last placed with
  std::map<const QWidget*, QPoint> placed_at_;   // where windows were placed that have not moved there yet
  Placement settling_ = Placement::none;         // the placement to make again as frames arrive
  bool replace_queued_ = false;
};

}  // namespace kivra::ui
