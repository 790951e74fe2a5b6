// screen_grab OUT.png: saves the whole screen of the X display as a PNG file,
// so that a test of a program started as a user starts it can be looked at.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: screen_grab OUT.png\n", stderr);
    return 2;
  }
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  if (screen.isNull() || !screen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "screen_grab: could not save the screen to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
