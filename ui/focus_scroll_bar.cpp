#include "ui/focus_scroll_bar.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kivra::ui {

void FocusScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter p(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.backgroundColor = palette().color(QPalette::Window);
  p.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
  // A frame the style may draw faintly: the focus colour along the edges too.
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void FocusScrollBar::focusInEvent(QFocusEvent* event) {
  QScrollBar::focusInEvent(event);
  update();
}

void FocusScrollBar::focusOutEvent(QFocusEvent* event) {
  QScrollBar::focusOutEvent(event);
  update();
}

}  // namespace kivra::ui
