#pragma once
// A stand-in for a window that is not built yet (the history chart, the news,
// the agent information and the new-agent chooser): it has the window's
// caption and can be shown and hidden, so that the menus and the options
// that show and hide it already work. Each is replaced by its real window.

#include <QWidget>

namespace kivra::ui {

class PlaceholderWindow : public QWidget {
  Q_OBJECT

 public:
  PlaceholderWindow(const QString& object_name, const QString& caption, QSize client_size);
};

}  // namespace kivra::ui
