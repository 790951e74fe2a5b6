#include "ui/news_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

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

// The largest values the fields show: the most agents a world holds and the
// longest run the options' cycles field takes (seven digits).
constexpr const char* kWidestAgents = "10000";
constexpr const char* kWidestCycle = "9999999";
constexpr int kTopRow = 5;        // the agents and cycle row
constexpr int kTopRowHeight = 21;
constexpr int kLegendLeft = 56;   // the legend picture, 100 x 100
constexpr int kLegendTop = 304;
constexpr int kLegendSize = 100;

// A label of one line whose right edge stays at `right`.
void align_right(QLabel* l, int right, int top) { l->move(right - l->width(), top); }

// A label of one line centred on `centre`.
void centre_on(QLabel* l, int centre, int top) { l->move(centre - l->width() / 2, top); }

}  // namespace

NewsWindow::NewsWindow(Simulation& sim)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sim_(sim),
      squares_(palette().color(QPalette::Button)) {
  setObjectName("NewsForm");
  setWindowTitle("News");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(small_font(font()));

  // The agents and the cycle in one row, each field wide enough for the
  // largest value it can show, the labels level with the fields' text.
  QLabel* agents_label = add_label("Label8", "Agents:", 8, kTopRow, true);
  const QFontMetrics digits(font());
  const auto field_width = [&digits](const char* widest) { return digits.horizontalAdvance(widest) + 6; };
  agents_ = add_field("Edit1", agents_label->geometry().right() + 3, kTopRow, field_width(kWidestAgents), kTopRowHeight);
  QLabel* cycle_label = add_label("Label9", "Cycle:", agents_->geometry().right() + 8, kTopRow, true);
  cycle_ = add_field("Edit2", cycle_label->geometry().right() + 3, kTopRow, field_width(kWidestCycle), kTopRowHeight);
  for (QLabel* l : {agents_label, cycle_label}) {
    l->setFixedHeight(kTopRowHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The window is as wide as the client area the squares are laid out in,
  // or wider where the fonts of this desktop need it for the top row.
  setFixedSize(std::max(NewsSquares::kWidth, cycle_->geometry().right() + 3), NewsSquares::kHeight);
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
  legend->setGeometry(kLegendLeft, kLegendTop, kLegendSize, kLegendSize);
  legend->setPixmap(QPixmap::fromImage(news_legend()));

  // The axes' ends and names around the legend, none of them over it or
  // over each other, whatever the width of this desktop's font: the
  // vertical axis ends right of the picture's left edge, the horizontal
  // one's name centred below the picture, under its ends "0" and "10".
  const int axis_right = kLegendLeft - 3;
  align_right(add_label("Label6", "10", 0, 0), axis_right, 298);
  align_right(add_label("Label33", "0", 0, 0), axis_right, 395);
  const struct {
    const char* name;
    const char* text;
    int top;
  } vertical_name[] = {{"Label2", "Bold-", 318}, {"Label14", "ness", 332}, {"Label16", "(Re-", 350},
                       {"Label3", "mem-", 364}, {"Label17", "brance)", 378}};
  for (const auto& line : vertical_name) align_right(add_label(line.name, line.text, 0, 0), axis_right, line.top);
  const int legend_bottom = kLegendTop + kLegendSize;
  QLabel* right_end = add_label("Label10", "10", 0, 0);
  align_right(right_end, kLegendLeft + kLegendSize, legend_bottom);
  QLabel* name = add_label("Label1", "Vengefulness", 0, 0);
  centre_on(name, kLegendLeft + kLegendSize / 2, right_end->geometry().bottom() + 1);
  QLabel* second = add_label("Label30", "(Gratefulness)", 0, 0);
  centre_on(second, kLegendLeft + kLegendSize / 2, name->geometry().bottom() + 1);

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
  // Beyond the squares' picture (a window widened for this desktop's fonts)
  // lies the window's plain colour.
  p.fillRect(event->rect(), squares_.button_face());
  const QRect r = event->rect() & squares_.image().rect();
  p.drawImage(r, squares_.image(), r);
}

void NewsWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed_by_user();
}

}  // namespace kivra::ui
