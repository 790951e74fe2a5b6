#include "app/batch/qt_messages.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace kivra::batch {

namespace {

// How Qt says that the system refused it a thread: "... creation error" or
// "... stack size error", then the system's reason in brackets.
constexpr char kThreadRefused[] = "QThread::start: Thread ";

}  // namespace

void batch_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Qt's notes (no runtime folder for this user, say) are no business of
  // someone running simulations.
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  if (!text.startsWith(QLatin1String(kThreadRefused))) {
    std::fprintf(stderr, "kivra-batch: %s\n", qPrintable(text));
    return;
  }
  // The work Qt meant for that thread is lost and whoever waits for it never
  // wakes: nothing can be finished from here. A sweep's record is made to
  // survive a kill, and this is one, with its reason said.
  const qsizetype bracket = text.indexOf(QLatin1Char('('));
  const QString reason = bracket < 0 ? QString() : QLatin1Char(' ') + text.mid(bracket);
  std::fprintf(stderr,
               "kivra-batch: a thread could not be started%s: the limits on processes or memory (ulimit -u, "
               "ulimit -v) leave no room for the threads that draw pictures; stopped\n",
               qPrintable(reason));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace kivra::batch
