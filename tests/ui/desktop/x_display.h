#pragma once
// What the X server and the window manager say about the program's windows,
// asked with the standard X tools (xprop, xwininfo) and driven as a user
// drives them (xdotool): the stacking order, the active window, where each
// window's frame lies, clicks and keys.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kivra::ui::desktop_testing {

inline QString run_tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  p.waitForFinished(5000);
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Lets the program and the window manager answer for `ms` milliseconds.
inline void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Waits, letting events through, until `done` holds or `ms` have passed.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    settle(20);
  }
  return true;
}

inline QString hex(WId id) { return "0x" + QString::number(id, 16); }

// The window ids of `property` on the root window, e.g. the stacking order
// from bottom to top.
inline QList<WId> root_windows(const char* property) {
  QList<WId> ids;
  const QString out = run_tool("xprop", {"-root", property});
  static const QRegularExpression id("0x[0-9a-fA-F]+");
  for (auto m = id.globalMatch(out.section('#', 1)); m.hasNext();) ids << m.next().captured().toULongLong(nullptr, 16);
  return ids;
}

inline QList<WId> stacking_bottom_to_top() { return root_windows("_NET_CLIENT_LIST_STACKING"); }

inline WId active_window() {
  const QList<WId> ids = root_windows("_NET_ACTIVE_WINDOW");
  return ids.isEmpty() ? 0 : ids.first();
}

// The frame the window manager drew around the window: its client area
// grown by _NET_FRAME_EXTENTS; empty while the window is not framed.
inline QRect frame_on_screen(const QWidget& w) {
  const QString extents = run_tool("xprop", {"-id", hex(w.winId()), "_NET_FRAME_EXTENTS"});
  static const QRegularExpression numbers("= (\\d+), (\\d+), (\\d+), (\\d+)");
  const auto e = numbers.match(extents);
  if (!e.hasMatch()) return {};
  const QString info = run_tool("xwininfo", {"-id", hex(w.winId())});
  auto value = [&info](const char* label) {
    const auto m = QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  };
  const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), top = e.captured(3).toInt(),
            bottom = e.captured(4).toInt();
  return QRect(value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
               value("Width") + left + right, value("Height") + top + bottom);
}

// The height of the frame's title bar.
inline int title_height(const QWidget& w) {
  const QString extents = run_tool("xprop", {"-id", hex(w.winId()), "_NET_FRAME_EXTENTS"});
  const auto e = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(extents);
  return e.hasMatch() ? e.captured(3).toInt() : 0;
}

inline bool framed(const QWidget& w) { return !frame_on_screen(w).isEmpty(); }

// A user's left click at a point of the screen. The tool has handed the
// click to the X server when it returns, and the program handles it when it
// next lets events through. Clicks and keys are sent one tool after another,
// never side by side, so that they reach the program in the order a user
// gave them (two tools started together race, and a typed digit could land
// before the Ctrl+A meant to select the old one).
inline void click_at(const QPoint& p, int repeat = 1, int delay_ms = 100) {
  run_tool("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y()), "click",
                                      "--repeat", QString::number(repeat), "--delay", QString::number(delay_ms), "1"});
}

// What a user does to bring a window to the front from a task bar: the
// window manager raises it and gives it the keyboard.
inline void pick_from_task_bar(const QWidget& w) { run_tool("xdotool", {"windowactivate", "--sync", hex(w.winId())}); }

inline void press_keys(const QString& keys) { run_tool("xdotool", {"key", keys}); }
inline void type_text(const QString& text) { run_tool("xdotool", {"type", text}); }

// Once the modal window that `is_it` picks is framed on screen, from inside
// its modal loop: `then`.
inline void when_modal_shown(std::function<bool(QWidget*)> is_it, std::function<void(QWidget*)> then) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, is_it, then] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !is_it(modal) || !framed(*modal)) return;
    poll->stop();
    poll->deleteLater();
    settle(200);
    then(modal);
  });
  poll->start(50);
}

}  // namespace kivra::ui::desktop_testing
