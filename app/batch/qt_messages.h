#pragma once
// What kivra-batch does with Qt's messages while it draws (ChartDrawing):
// Qt's notes are dropped, its errors go to standard error, and a thread that
// Qt could not start ends the program.

#include <QtGlobal>

namespace kivra::batch {

// A Qt message handler. Qt draws large pictures (the report's charts) with
// threads of its own and waits for them; when the system refuses one (a limit
// of processes or memory: ulimit -u, ulimit -v) the drawing would wait for
// ever, so the program ends at once with exit code 1 and the reason, the
// files it was writing left as a kill leaves them.
void batch_qt_messages(QtMsgType type, const QMessageLogContext& context, const QString& text);

}  // namespace kivra::batch
