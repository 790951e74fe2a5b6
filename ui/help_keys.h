#pragma once
// F1 and the help topics: every window and many controls of the options
// dialog carry the name of their help topic; F1 on a control opens the topic
// of the control, or of the nearest window or group around it that has one.

#include <QObject>

#include "ui/windows.h"

namespace kivra::ui {

void set_help_topic(QWidget* widget, const QString& topic);
// The topic of the widget, else of the nearest widget around it that has
// one; empty when none has.
QString help_topic_of(const QWidget* widget);

// Gives the windows and the options dialog's controls their help topics.
void assign_help_topics(Windows& windows);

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
