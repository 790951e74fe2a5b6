#include "ui/news_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

namespace kivra::ui {

namespace {

// The upper box (boldness and vengefulness) and the lower one (remembrance
// and gratefulness), as the start of a run and each cycle blank them.
const QRect kUpperBoxAtStart(QPoint(42, 81), QPoint(136, 141));
const QRect kLowerBoxAtStart(QPoint(42, 165), QPoint(136, 225));
const QRect kUpperBox(QPoint(44, 81), QPoint(137, 141));
const QRect kLowerBox(QPoint(44, 165), QPoint(137, 225));

QFont small_font(QFont f, bool bold = false) {
  f.setPixelSize(11);
  f.setBold(bold);
  return f;
}

}  // namespace

NewsWindow::NewsWindow(Simulation& sim)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sim_(sim),
      squares_(palette().color(QPalette::Button)) {
  setObjectName("NewsForm");
  setWindowTitle("News");
  setFixedSize(NewsSquares::kWidth, NewsSquares::kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(small_font(font()));

  add_label("Label8", "Agents:", 8, 5, true);
  agents_ = add_field("Edit1", 54, 5, 36, 21);
  add_label("Label9", "Cycle:", 104, 6, true);
  cycle_ = add_field("Edit2", 142, 6, 33, 21);
  add_label("Label20", "Color according", 46, 32, true);
  add_label("Label21", "to fitness", 65, 48, true);
  add_label("Label15", "Boldness & Vengef.", 45, 64);
  add_label("Label26", "Str.", 24, 96);
  add_label("Label25", "Rel.", 24, 126);
  add_label("Label34", "Remb. & Gratef.", 54, 148);
  add_label("Label31", "Str.", 24, 168);
  add_label("Label32", "Rel.", 24, 198);
  add_label("Label24", "-0.5", 52, 232);
  add_label("Label22", "0", 88, 232);
  add_label("Label23", "+0.5", 112, 232);
  add_label("Label27", "Std. Dev.", 69, 248);
  add_label("Label18", "Legend:", 32, 280, true);

  auto* legend = new QLabel(this);
  legend->setObjectName("Image1");
  legend->setGeometry(56, 304, 100, 100);
  legend->setPixmap(QPixmap::fromImage(news_legend()));

  add_label("Label6", "10", 40, 302);
  add_label("Label33", "0", 46, 399);
  add_label("Label2", "Bold-", 24, 320);
  add_label("Label14", "ness", 24, 334);
  add_label("Label16", "(Re-", 24, 352);
  add_label("Label3", "mem-", 24, 368);
  add_label("Label17", "brance)", 16, 382);
  add_label("Label10", "10", 144, 404);
  add_label("Label1", "Vengefulness", 74, 408);
  add_label("Label30", "(Gratefulness)", 74, 424);

  help_button_ = new QPushButton("Help", this);
  help_button_->setObjectName("HelpButton");
  help_button_->setFont(small_font(font(), true));
  help_button_->setGeometry(4, 424, 49, 25);
  help_button_->setAutoDefault(false);
  connect(help_button_, &QPushButton::clicked, this, &NewsWindow::help_requested);
}

QLabel* NewsWindow::add_label(const char* name, const QString& text, int left, int top, bool bold) {
  auto* l = new QLabel(text, this);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setFont(small_font(font(), bold));
  l->move(left, top);
  l->adjustSize();
  return l;
}

QLineEdit* NewsWindow::add_field(const char* name, int left, int top, int width, int height) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFrame(false);
  e->setFocusPolicy(Qt::NoFocus);
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, palette().color(QPalette::Button));
  e->setPalette(pal);
  e->setGeometry(left, top, width, height);
  return e;
}

QLabel* NewsWindow::label(const char* name) const { return findChild<QLabel*>(name); }

void NewsWindow::set_news_layout(bool ca_only) {
  // With only the Collective Action game the lower box stays empty, so the
  // column labels move up under the upper box.
  const int columns_top = ca_only ? 148 : 232;
  for (const char* name : {"Label24", "Label22", "Label23"}) label(name)->move(label(name)->x(), columns_top);
  label("Label27")->move(label("Label27")->x(), ca_only ? 164 : 248);
  for (const char* name : {"Label31", "Label32", "Label34"}) label(name)->setVisible(!ca_only);
}

void NewsWindow::reset_news() {
  agents_->setText(QString::number(sim_.params.ini_n_agents));  // the first population's size
  cycle_->setText("0");
  if (!sim_.params.show_news) return;
  squares_.blank(kUpperBoxAtStart);
  squares_.blank(kLowerBoxAtStart);
  show_squares(kUpperBoxAtStart.united(kLowerBoxAtStart));
}

void NewsWindow::show_news_agents() {
  if (sim_.params.show_news) agents_->setText(QString::number(sim_.run.n_agents));
}

void NewsWindow::draw_news() {
  const TCycleStats& st = sim_.cycle_stats;
  const TSimParams& p = sim_.params;
  cycle_->setText(QString::number(st.cycle));
  squares_.blank(kUpperBox);
  if (!p.ca_only) squares_.blank(kLowerBox);
  // An empty group leaves its column blank.
  const float sizes[] = {st.n_g1_ags, st.n_g2_ags, st.n_g3_ags};
  for (int g = 1; g <= 3; ++g)
    if (sizes[g - 1] >= 1.0f) squares_.draw_group(st, g, p.ca_only, p.recognize_rel);
  show_squares(kUpperBox.united(kLowerBox));
}

void NewsWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect(), squares_.image(), event->rect());
}

void NewsWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed_by_user();
}

}  // namespace kivra::ui
