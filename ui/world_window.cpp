#include "ui/world_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include "engine/params.h"

namespace kivra::ui {

namespace {
constexpr int kStatusBarHeight = 19;  // inside the 22 pixels below the cells
}

WorldWindow::WorldWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint | Qt::WindowTitleHint) {
  setObjectName("WorldForm");
  setWindowTitle("The World");
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  setCursor(Qt::CrossCursor);

  status_bar_ = new QStatusBar(this);
  status_bar_->setObjectName("StatusBar");
  status_bar_->setSizeGripEnabled(false);
  status_bar_->setAutoFillBackground(true);
  status_bar_->setPalette(style()->standardPalette());
  status_panel_ = new QLabel(status_bar_);
  status_bar_->addWidget(status_panel_, 1);
}

void WorldWindow::fit_to(int cell_size, const TSimParams& p) {
  picture_.fit_to(cell_size, p);
  // A cell named in the status bar may be outside the world of the new size.
  if (size() != picture_.image().size()) status_panel_->clear();
  setFixedSize(picture_.image().size());
  update();
}

void WorldWindow::set_status_text(const QString& text) { status_panel_->setText(text); }

QString WorldWindow::status_text() const { return status_panel_->text(); }

void WorldWindow::paintEvent(QPaintEvent* event) {
  // The picture holds what was drawn; showing it again is all a
  // repaint needs, so an uncovered window shows the world as it was.
  QPainter p(this);
  p.drawImage(event->rect(), picture_.image(), event->rect());
}

void WorldWindow::resizeEvent(QResizeEvent* event) {
  status_bar_->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
  QWidget::resizeEvent(event);
}

void WorldWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The program itself only hides this window; a close comes from the user.
  if (event->isAccepted()) emit closed_by_user();
}

}  // namespace kivra::ui
