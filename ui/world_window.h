#pragma once
// The world window: it shows the world view's picture, drawn cell by cell as
// the model changes (ui/world_view.h), and a status bar at its bottom.

#include <QWidget>

#include "drawing/world_picture.h"

class QLabel;
class QStatusBar;

namespace kivra {
struct TSimParams;
}

namespace kivra::ui {

class WorldWindow : public QWidget {
  Q_OBJECT

 public:
  WorldWindow();

  drawing::WorldPicture& picture() { return picture_; }
  const drawing::WorldPicture& picture() const { return picture_; }
  // Sizes the picture and the client area to the cell size and the world:
  // cell_size x w_width + 6 by cell_size x w_height + 25 pixels.
  void fit_to(int cell_size, const TSimParams& p);
  // The edge of a cell in pixels, as the world view was last sized.
  int cell_size() const { return picture_.cell_size(); }
  // Shows the changed pixels of the picture.
  void show_changed(const QRect& r) { update(r); }
  void set_status_text(const QString& text);
  QString status_text() const;

 signals:
  // The user closed the window with its close box.
  void closed_by_user();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  drawing::WorldPicture picture_;
  QStatusBar* status_bar_;
  QLabel* status_panel_;
};

}  // namespace kivra::ui
