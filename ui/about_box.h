#pragma once
// The about box: a picture, the product name, the version, and a credit line
// that opens the home page.

#include <QDialog>
#include <QLabel>

namespace kivra::ui {

class DesktopServices;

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

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(DesktopServices& services, QWidget* parent = nullptr);

  static const char* home_page();

  void CreditLabelClick();

 private:
  DesktopServices& services_;
};

}  // namespace kivra::ui
