#include "ui/window_layout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/world_window.h"

namespace kivra::ui {

namespace {

QRect screen_rect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool shown(const QWidget* w) { return w && !w->isHidden(); }

}  // namespace

WindowLayout::WindowLayout(const Windows& windows) : windows_(windows) {
  setObjectName("WindowLayout");
  for (QWidget* w : {static_cast<QWidget*>(windows_.main), static_cast<QWidget*>(windows_.news),
                     static_cast<QWidget*>(windows_.world), static_cast<QWidget*>(windows_.history),
                     windows_.agent_info, windows_.new_agent})
    watch(w);
}

void WindowLayout::watch(QWidget* window) {
  if (window) window->installEventFilter(this);
}

QMargins WindowLayout::own_margins(const QWidget& window) {
  if (window.isHidden() || !window.windowHandle()) return {};
  return window.windowHandle()->frameMargins();
}

// A window not decorated yet will most likely get the frame the window
// manager gave the program's other windows.
QMargins WindowLayout::margins_of(const QWidget& window) const {
  const QMargins own = own_margins(window);
  return own.isNull() ? learned_ : own;
}

QRect WindowLayout::frame_of(const QWidget& window) const {
  const QMargins m = margins_of(window);
  // A window just placed reports its new position only once the window
  // system has moved it.
  const auto placed = placed_at_.find(&window);
  return QRect(placed != placed_at_.end() ? placed->second : window.pos(), window.size().grownBy(m));
}

void WindowLayout::move_frame(QWidget& window, const QPoint& top_left) {
  // A window's position is that of its frame's top-left corner. Once the
  // window exists on the display, the widget would place its frame by the
  // frame size it last knew, none before the window manager framed it; the
  // window itself hands the frame's corner to the window manager as it is.
  if (QGuiApplication::platformName() == "xcb" && window.testAttribute(Qt::WA_WState_Created) && window.windowHandle())
    window.windowHandle()->setFramePosition(top_left);
  else
    window.move(top_left);
  assumed_[&window] = margins_of(window);
  placed_at_[&window] = top_left;
}

void WindowLayout::place_all() { place(Placement::all); }

void WindowLayout::place_world_and_history() { place(Placement::world_and_history); }

void WindowLayout::place(Placement what) {
  const QRect screen = screen_rect();
  if (what == Placement::all && windows_.main) {
    move_frame(*windows_.main, screen.topLeft());
    if (windows_.news) {
      // Below the main window. On a screen too low for both (a desktop
      // scaled up), right of it at the top, where News fits whole; failing
      // that below it all the same: the main window stays on top of every
      // window, so nothing may go under it, least of all a title bar.
      const QRect main = frame_of(*windows_.main);
      const QSize news = frame_of(*windows_.news).size();
      QPoint at(screen.left(), main.bottom() + 1);
      if (at.y() + news.height() > screen.bottom() + 1 && main.right() + 1 + news.width() <= screen.right() + 1 &&
          news.height() <= screen.height())
        at = QPoint(main.right() + 1, screen.top());
      move_frame(*windows_.news, at);
    }
  }
  place_world();
  if (windows_.history) {
    // Right of News, its bottom level with News's unless the World reaches
    // lower: then just below the World.
    const QRect history = frame_of(*windows_.history);
    const QRect news = windows_.news ? frame_of(*windows_.news) : QRect(screen.topLeft(), QSize(0, 0));
    int left = news.right() + 1;
    int top = news.bottom() + 1 - history.height();
    if (shown(windows_.world)) {
      const QRect world = frame_of(*windows_.world);
      top = std::max(top, world.bottom() + 1);
      // A screen too low for the World and History one above the other:
      // History overlaps the World's lower part, never its title bar.
      if (top + history.height() > screen.bottom() + 1)
        top = std::max(screen.bottom() + 1 - history.height(), world.top() + margins_of(*windows_.world).top());
    }
    top = std::max(top, screen.top());
    if (left + history.width() > screen.right() + 1) left = std::max(screen.left(), screen.right() + 1 - history.width());
    // Never over a title bar of the windows placed before, nor under the
    // main window.
    top = clear_of_title_bars(QRect(QPoint(left, top), history.size()), {windows_.main, windows_.news, windows_.world});
    move_frame(*windows_.history, QPoint(left, top));
    raise_over_the_others(*windows_.history, {windows_.news, windows_.world});
  }
  if (frames_pending())
    settling_ = std::max(settling_, what);
  else
    settling_ = Placement::none;
}

void WindowLayout::place_world() {
  if (!windows_.world) return;
  const QRect screen = screen_rect();
  const QRect world = frame_of(*windows_.world);
  int left = world.left();
  if (windows_.main) {
    // Right of the top row: the main window, and News when it stands beside it.
    const QRect main = frame_of(*windows_.main);
    int row_right = main.right() + 1;
    if (shown(windows_.news)) {
      const QRect news = frame_of(*windows_.news);
      if (news.top() < main.bottom() && news.left() > main.left()) row_right = std::max(row_right, news.right() + 1);
    }
    if (world.width() < screen.right() + 1 - row_right) left = row_right;
    else if (row_right > main.right() + 1) left = std::max(main.right() + 1, screen.right() + 1 - world.width());
  }
  const int top = clear_of_title_bars(QRect(QPoint(left, screen.top()), world.size()), {windows_.main, windows_.news});
  move_frame(*windows_.world, QPoint(left, top));
  raise_over_the_others(*windows_.world, {windows_.news});
}

int WindowLayout::clear_of_title_bars(QRect frame, std::initializer_list<QWidget*> before) const {
  // Lowered below each title bar it would cover (and below the main window,
  // which stays on top of it), as long as its own title bar stays on the screen.
  const QRect screen = screen_rect();
  for (int pass = 0; pass < 3; ++pass)
    for (QWidget* w : before) {
      if (!shown(w)) continue;
      const QRect other = frame_of(*w);
      const QRect covered = w == windows_.main ? other : QRect(other.topLeft(), QSize(other.width(), margins_of(*w).top()));
      if (!frame.intersects(covered)) continue;
      const int below = covered.bottom() + 1;
      if (below + margins_of(*w).top() <= screen.bottom() + 1) frame.moveTop(below);
    }
  return frame.top();
}

void WindowLayout::raise_over_the_others(QWidget& window, std::initializer_list<QWidget*> below) {
  for (QWidget* w : below)
    if (shown(w) && frame_of(window).intersects(frame_of(*w))) {
      window.raise();
      return;
    }
}

void WindowLayout::place_beside_world(QWidget& window) {
  if (!windows_.world) return;
  const QRect screen = screen_rect();
  const QRect world = frame_of(*windows_.world);
  const QRect frame = frame_of(window);
  const int world_right = world.right() + 1;
  if (frame.width() < screen.right() + 1 - world_right) {
    QPoint at(world_right, world.top());
    // Beside a narrow World the window would lie over History's title bar;
    // right of History it does not, where the screen has room.
    if (shown(windows_.history)) {
      const QRect history = frame_of(*windows_.history);
      const QRect title(history.topLeft(), QSize(history.width(), margins_of(*windows_.history).top()));
      if (QRect(at, frame.size()).intersects(title) && history.right() + 1 + frame.width() <= screen.right() + 1)
        at.setX(history.right() + 1);
    }
    move_frame(window, at);
    return;
  }
  int top = screen.top();
  if (windows_.main) {
    const QRect main = frame_of(*windows_.main);
    top = main.top() > frame.height() ? screen.top() : main.bottom() + 1;
  }
  move_frame(window, QPoint(world.left() - frame.width(), top));
}

bool WindowLayout::frames_pending() const {
  // A window placed without knowing any frame, shown or still hidden.
  for (const QWidget* w : {static_cast<const QWidget*>(windows_.main), static_cast<const QWidget*>(windows_.news),
                           static_cast<const QWidget*>(windows_.world), static_cast<const QWidget*>(windows_.history)}) {
    if (!w) continue;
    const auto assumed = assumed_.find(w);
    if (assumed != assumed_.end() && assumed->second.isNull()) return true;
    if (shown(w) && own_margins(*w).isNull()) return true;
  }
  return false;
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
  auto* window = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Show:
      if (!event->spontaneous() && window == windows_.world) place_world();
      if (!event->spontaneous() && (window == windows_.agent_info || window == windows_.new_agent))
        place_beside_world(*window);
      break;
    case QEvent::Resize:
      // The world's size changed; the window manager never resizes it.
      if (!event->spontaneous() && window == windows_.world) place_world_and_history();
      [[fallthrough]];
    case QEvent::Move: {
      if (event->type() == QEvent::Move && window->pos() == placed_at_[window]) placed_at_.erase(window);
      if (!event->spontaneous()) break;
      // The window manager has framed the window: its real margins are known.
      const QMargins own = own_margins(*window);
      if (own.isNull()) break;
      learned_ = own;
      const auto assumed = assumed_.find(window);
      if (assumed == assumed_.end() || assumed->second == own) break;
      if (window == windows_.agent_info || window == windows_.new_agent) {
        // Once the window manager is done with this event, not inside it.
        QTimer::singleShot(0, this, [this, window] { place_beside_world(*window); });
        break;
      }
      if (settling_ == Placement::none || replace_queued_) break;
      replace_queued_ = true;
      QTimer::singleShot(0, this, [this] {
        replace_queued_ = false;
        if (settling_ != Placement::none) place(settling_);
      });
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace kivra::ui
