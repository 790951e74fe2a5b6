// The program itself, started on the virtual display at the desktop scales
// users set (QT_SCALE_FACTOR 1, 1.5 and 2 on a 1280 x 1024 screen): every
// window's title bar lies on the screen and under no other window of the
// program, so that every window can be seen, raised and moved. Where the
// screen is too small for the windows side by side they overlap, never over
// a title bar.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"
#include "x_display.h"

namespace kivra::ui::desktop_testing {
namespace {

struct ProgramWindow {
  WId id = 0;
  QString title;
  QRect frame;      // on the screen, with the window manager's frame
  int title_height = 0;
  QRect title_bar() const { return QRect(frame.left(), frame.top(), frame.width(), title_height); }
};

// The program's windows on screen (mapped and framed), bottom to top.
QList<ProgramWindow> windows_of(qint64 pid) {
  QList<WId> mine;
  for (const QString& line : run_tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), ""})
                                 .split('\n', Qt::SkipEmptyParts))
    mine << line.trimmed().toULongLong();
  QList<ProgramWindow> out;
  for (WId id : stacking_bottom_to_top()) {
    if (!mine.contains(id)) continue;
    ProgramWindow w;
    w.id = id;
    w.title = run_tool("xprop", {"-id", hex(id), "_NET_WM_NAME"}).section('"', 1, -2);
    const auto e = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                       .match(run_tool("xprop", {"-id", hex(id), "_NET_FRAME_EXTENTS"}));
    if (!e.hasMatch()) continue;
    const QString info = run_tool("xwininfo", {"-id", hex(id)});
    auto value = [&info](const char* label) {
      const auto m = QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(info);
      return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), top = e.captured(3).toInt(),
              bottom = e.captured(4).toInt();
    w.title_height = top;
    w.frame = QRect(value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
                    value("Width") + left + right, value("Height") + top + bottom);
    out << w;
  }
  return out;
}

TEST(LayoutAtScales, EveryTitleBarStaysInSightAndUncovered) {
  const QRect screen(0, 0, 1280, 1024);
  for (const char* scale : {"1", "1.5", "2"}) {
    SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + scale);
    // The program in a folder of its own, beside its settings: no About box.
    kivra::testing::TempFolder folder("kivra-scales");
    const std::filesystem::path program = folder / "kivra";
    std::filesystem::copy_file(KIVRA_PROGRAM, program);
    std::ofstream(folder / "kivraopt.ini") << "[Init]\nfirst_time=0\n";
    QProcess kivra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", scale);
    env.insert("QT_QPA_PLATFORM", "xcb");
    kivra.setProcessEnvironment(env);
    kivra.setWorkingDirectory(QString::fromStdString(folder.dir()));
    kivra.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(kivra.waitForStarted(10000));
    // Main window, News, the World and History, framed and laid out.
    QList<ProgramWindow> shown;
    ASSERT_TRUE(wait_until([&] {
      shown = windows_of(kivra.processId());
      return shown.size() >= 4;
    }, 20000)) << shown.size() << " windows";
    settle(2000);  // the layout settles as the frames arrive
    shown = windows_of(kivra.processId());
    for (int i = 0; i < shown.size(); ++i) {
      const ProgramWindow& w = shown[i];
      const std::string name = w.title.toStdString();
      EXPECT_GT(w.title_height, 0) << name;
      EXPECT_TRUE(screen.contains(w.title_bar())) << name << "'s title bar leaves the screen: " << w.frame.x() << ","
                                                   << w.frame.y() << " " << w.frame.width() << "x" << w.frame.height();
      for (int j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[j].frame.intersects(w.title_bar()))
            << name << "'s title bar lies under " << shown[j].title.toStdString();
    }
    kivra.terminate();
    kivra.waitForFinished(10000);
  }
}

}  // namespace
}  // namespace kivra::ui::desktop_testing
