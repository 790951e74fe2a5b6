#pragma once
// A scroll bar used as a slider that shows when it has the keyboard focus, as
// every other control of a dialog does: the style draws no focus frame on a
// scroll bar, so one reaching it with Tab would not see where the arrow keys go.

#include <QScrollBar>

namespace kivra::ui {

class FocusScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace kivra::ui
