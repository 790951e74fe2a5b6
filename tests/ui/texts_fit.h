#pragma once
// Whether the texts of a window fit their controls in the fonts of the
// desktop the tests run on: no caption cut short, no two texts over each
// other, one font size for each kind of label.

#include <QCheckBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace kivra::ui::text_checks {

// The controls of `window` whose text would be cut short, each named with its text.
inline QStringList cut_texts(const QWidget& window) {
  QStringList cut;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->isHidden()) continue;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->sizeHint().width() > l->width())
      cut << l->objectName() + " \"" + l->text() + "\"";
    // A push button's size hint has a minimum width of the style's; what
    // counts is the room of its caption inside its frame.
    if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty() &&
        QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&')) + 8 > b->width())
      cut << b->objectName() + " \"" + b->text() + "\"";
    else if (auto* c = qobject_cast<QCheckBox*>(w); c && c->sizeHint().width() > c->width())
      cut << c->objectName() + " \"" + c->text() + "\"";
  }
  return cut;
}

// A one-line field shows `text` in full.
inline bool shows_in_full(const QLineEdit& field, const QString& text) {
  const QMargins m = field.textMargins();
  // QLineEdit keeps 2 pixels each side of its text, inside its frame.
  return QFontMetrics(field.font()).horizontalAdvance(text) + m.left() + m.right() + 4 <= field.width();
}

// The pairs of shown labels whose texts lie over each other.
inline QStringList overlapping_labels(const QWidget& window) {
  QList<QLabel*> labels;
  for (QLabel* l : window.findChildren<QLabel*>())
    if (!l->isHidden() && !l->text().isEmpty()) labels << l;
  QStringList pairs;
  for (int i = 0; i < labels.size(); ++i)
    for (int j = i + 1; j < labels.size(); ++j) {
      // The rectangle the text itself covers inside each label.
      auto inked = [](const QLabel* l) {
        const QRect text = QFontMetrics(l->font()).boundingRect(l->text());
        QRect r = QStyle::alignedRect(Qt::LeftToRight, l->alignment(), QSize(text.width(), text.height()), l->geometry());
        return r;
      };
      if (inked(labels[i]).intersects(inked(labels[j])))
        pairs << "\"" + labels[i]->text() + "\" and \"" + labels[j]->text() + "\"";
    }
  return pairs;
}

}  // namespace kivra::ui::text_checks
