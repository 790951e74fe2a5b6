#pragma once
// The about box: a picture, the product name, the version, and a credit line
// that opens the program's documentation.

#include <QDialog>
#include <QLabel>

namespace kivra::ui {

// A label that reports a left click, for the credit line.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

  // The box closes and the help contents open.
  void credit_label_click();

 signals:
  void documentation_requested();
};

}  // namespace kivra::ui
