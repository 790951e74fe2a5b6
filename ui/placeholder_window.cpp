/*
 * Builds a fixed-size top-level dialog window that stays on top, with a title bar and close
 * button, carrying the given object name and caption and showing one centred line of text.
 */
#include "ui/placeholder_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kivra::ui {

PlaceholderWindow::PlaceholderWindow(const QString& object_name, const QString& caption, QSize client_size)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(object_name);
  setWindowTitle(caption);
  setFixedSize(client_size);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel("This window is not built yet.", this);
  note->setAlignment(Qt::AlignCenter);
  layout->addWidget(note);
}

}  // namespace kivra::ui
