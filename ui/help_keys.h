#pragma once
// F1 and the help context numbers: every window and many controls of the
// options dialog carry the number of their help topic; F1 on a control opens
// the topic of the control, or of the nearest window or group around it that
// has one.

#include <QObject>

#include "ui/windows.h"

namespace kivra::ui {

void set_help_context(QWidget* widget, int context);
// The context of the widget, else of the nearest widget around it that has
// one; 0 when none has.
int help_context_of(const QWidget* widget);

// Gives the windows and the options dialog's controls their help contexts.
void assign_help_contexts(Windows& windows);

// Watches the whole application for F1 and shows the topic of the widget
// that received it.
class HelpKey : public QObject {
  Q_OBJECT

 public:
  explicit HelpKey(Windows& windows);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Windows& windows_;
};

}  // namespace kivra::ui
