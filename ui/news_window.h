#pragma once
// The news window: the number of agents and the cycle while a run goes on,
// and for each of the three fitness groups coloured squares whose colours
// tell the group's mean traits, with a fixed legend of the colours. The
// squares are drawn on a picture that the window keeps, so a covered window
// shows them again when uncovered.

#include <QWidget>

#include "engine/simulation.h"
#include "ui/news_squares.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivra::ui {

class NewsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit NewsWindow(Simulation& sim);

  // At the start of a run: the Collective-Action-only layout moves the column
  // labels up under the upper box and hides the lower box's labels.
  void set_news_layout(bool ca_only);
  // At the start of a run: the first population's size and cycle 0, and
  // both boxes blanked when the news is shown.
  void reset_news();
  // The number of agents after a step that changed the population.
  void show_news_agents();
  // The cycle and the squares of the cycle's fitness groups.
  void draw_news();

  const NewsSquares& squares() const { return squares_; }
  QLineEdit* agents_field() const { return agents_; }
  QLineEdit* cycle_field() const { return cycle_; }
  QPushButton* help_button() const { return help_button_; }
  QLabel* label(const char* name) const;

 signals:
  // The user closed the window with its close box.
  void closed_by_user();
  // The Help button: the news window's help topic.
  void help_requested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* add_label(const char* name, const QString& text, int left, int top, bool bold = false);
  QLineEdit* add_field(const char* name, int left, int top, int width, int height);
  void show_squares(const QRect& r) { update(r); }

  Simulation& sim_;
  NewsSquares squares_;
  QLineEdit* agents_;
  QLineEdit* cycle_;
  QPushButton* help_button_;
};

}  // namespace kivra::ui
