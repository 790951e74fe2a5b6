/*
 * Builds the modal About dialog: a picture, the product name, the version, a selectable build
 * description and an underlined credit line above an OK button. LinkLabel turns a left-button
 * release inside its own bounds into a clicked signal. AboutBox connects that signal to
 * credit_label_click, which closes the dialog before it emits documentation_requested.
 */
#include "ui/about_box.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>

#include "engine/build_identity.h"
#include "ui/tool_icons.h"

namespace kivra::ui {

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Qt's QLabel release handling runs first, and the click is reported only afterwards.
  QLabel::mouseReleaseEvent(event);
  // A release outside the label does not count, so pressing and then dragging off it cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// The flags give a fixed-size dialog whose title bar has only a close button.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("AboutBox");
  setWindowTitle("About...");
  setModal(true);

  auto* picture = new QLabel(this);
  picture->setObjectName("ProgramIcon");
  picture->setPixmap(about_picture());

  auto* product = new QLabel("Kivra:", this);
  product->setObjectName("ProductName");
  QFont big = product->font();
  big.setBold(true);
  // The product name is bold and 1.4 times the default point size.
  big.setPointSizeF(big.pointSizeF() * 1.4);
  product->setFont(big);

  auto* version = new QLabel(QString::fromStdString("Version " + build_identity().version), this);
  version->setObjectName("Version");

  // Which build this is, to quote with a result or a question; it can be
  // selected and copied.
  auto* build = new QLabel(QString::fromStdString(build_identity_text()).trimmed(), this);
  build->setObjectName("BuildIdentity");
  // Mouse selection lets the user copy the build text, though the label itself stays read-only.
  build->setTextInteractionFlags(Qt::TextSelectableByMouse);
  build->setWordWrap(true);
  QFont small = build->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  build->setFont(small);

  auto* credit = new LinkLabel("Evolution of cooperation, norms and metanorms: the documentation", this);
  credit->setObjectName("CreditLabel");
  QFont underlined = credit->font();
  underlined.setUnderline(true);
  credit->setFont(underlined);
  QPalette blue = credit->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  credit->setPalette(blue);
  credit->setCursor(Qt::PointingHandCursor);
  connect(credit, &LinkLabel::clicked, this, &AboutBox::credit_label_click);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  // The picture spans rows 0 to 2 of the first column; the build text and the OK button span both
  // columns below.
  grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
  grid->addWidget(product, 0, 1);
  grid->addWidget(version, 1, 1);
  grid->addWidget(credit, 2, 1);
  grid->addWidget(build, 3, 0, 1, 2);
  grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
  // The dialog takes the size its layout asks for and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

// The documentation is the program's own help, which a modal box would keep
// out of reach; so the box closes first.
void AboutBox::credit_label_click() {
  accept();
  emit documentation_requested();
}

}  // namespace kivra::ui
