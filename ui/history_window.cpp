#include "ui/history_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "ui/file_saving.h"
#include "ui/history_csv.h"

namespace kivra::ui {

namespace {

QFont small_font(QFont f) {
  f.setPixelSize(11);
  return f;
}

// The room of a series' caption: up to the next column, or to the button.
int room_of(const SeriesLook& look) { return look.left == 8 ? 158 : look.left == 168 ? 174 : 86; }

// Fonts differ in width from one desktop to another. The series' captions
// share one font: the largest, down to 8 pixels, in which every caption fits
// its room, so that no caption runs into its neighbour and all read alike.
QFont series_font(const QFont& base, const std::array<QCheckBox*, kHistorySeriesCount>& boxes) {
  QFont f = base;
  for (int size = 11; size >= 8; --size) {
    f.setPixelSize(size);
    bool all_fit = true;
    for (const SeriesLook& look : history_series()) {
      QCheckBox* box = boxes[static_cast<int>(look.series)];
      box->setFont(f);
      all_fit = all_fit && box->sizeHint().width() <= room_of(look);
    }
    if (all_fit) break;
  }
  return f;
}

}  // namespace

HistoryWindow::HistoryWindow(Simulation& sim, DesktopServices& services)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sim_(sim),
      services_(services) {
  setObjectName("HistoryForm");
  setWindowTitle("History");
  setFixedSize(HistoryChart::kWidth, HistoryChart::kHeight);
  // The chart covers the whole client area: black, with white text.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  setFont(small_font(font()));

  for (const SeriesLook& look : history_series()) {
    auto* box = new QCheckBox(look.caption, this);
    box->setObjectName(look.box_name);
    box->setChecked(true);
    QPalette colour = box->palette();
    colour.setColor(QPalette::WindowText, QColor(look.red, look.green, look.blue));
    box->setPalette(colour);
    box->move(look.left, look.top);
    boxes_[static_cast<int>(look.series)] = box;
  }
  const QFont captions = series_font(font(), boxes_);
  // The rows lie 16 pixels apart.
  for (QCheckBox* box : boxes_) {
    box->setFont(captions);
    box->resize(box->sizeHint().width(), 16);
  }

  see_history_button_ = new QPushButton("Plot History Again", this);
  see_history_button_->setObjectName("SeeHistoryButton");
  see_history_button_->setGeometry(432, 8, 98, 25);
  see_history_button_->setAutoFillBackground(true);
  see_history_button_->setPalette(QPalette());  // the standard button colours, not the window's
  see_history_button_->setFont(small_font(see_history_button_->font()));
  // Wider where this desktop's font needs it, into the room on its right.
  see_history_button_->setFixedWidth(std::clamp(see_history_button_->sizeHint().width(), 98, width() - 4 - 432));
  see_history_button_->setEnabled(false);
  connect(see_history_button_, &QPushButton::clicked, this, &HistoryWindow::see_history_button_click);

  cycles_label_ = new QLabel(history_cycles_text(sim_.params.n_cycles), this);
  cycles_label_->setObjectName("n_cyclesLabel");
  cycles_label_->move(512, 256);
  cycles_label_->adjustSize();
  build_menu();
}

void HistoryWindow::build_menu() {
  menu_ = new QMenu(this);
  menu_->setObjectName("HistoryPopupMenu");
  save_chart_item_ = menu_->addAction("Save Chart as PNG...");
  save_chart_item_->setObjectName("SaveChartItem");
  save_data_item_ = menu_->addAction("Save Data as CSV...");
  save_data_item_->setObjectName("SaveDataItem");
  connect(save_chart_item_, &QAction::triggered, this, &HistoryWindow::save_chart_click);
  connect(save_data_item_, &QAction::triggered, this, &HistoryWindow::save_data_click);
}

// Over the check boxes and the button too: they leave the right button to the window.
void HistoryWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Before the first sample there is nothing to save.
  for (QAction* item : {save_chart_item_, save_data_item_}) item->setEnabled(sim_.history_len > 0);
  menu_->popup(event->globalPos());
}

void HistoryWindow::clear_history_chart() {
  chart_.clear_plot();
  update(HistoryChart::plot_area());
}

SeriesSelection HistoryWindow::selected_series() const {
  SeriesSelection drawn{};
  for (const SeriesLook& look : history_series()) {
    const QCheckBox* box = series_box(look.series);
    drawn[static_cast<int>(look.series)] = series_drawn(look.series, box->isChecked(), !box->isHidden(), sim_.params);
  }
  return drawn;
}

void HistoryWindow::plot_history_sample(int k) {
  if (k < 1 || k > sim_.history_len) return;
  chart_.plot_sample(sim_.history[k], k, selected_series());
  update(HistoryChart::sample_column(k));
}

void HistoryWindow::see_history_button_click() {
  clear_history_chart();
  for (int k = 1; k <= sim_.history_len; ++k) plot_history_sample(k);
}

void HistoryWindow::place_series_boxes(const TSimParams& p) {
  const SeriesLayout layout = series_layout(p);
  for (const SeriesLook& look : history_series()) series_box(look.series)->setVisible(layout.is_shown(look.series));
  series_box(HistorySeries::c_in_CA)->move(look_of(HistorySeries::c_in_CA).left, layout.coop_in_ca_top);
  series_box(HistorySeries::v_rel)->move(look_of(HistorySeries::v_rel).left, layout.veng_rel_top);
}

void HistoryWindow::set_cycles_label(int n_cycles) {
  // The dots of a run that has ended stay on the axis they were drawn on;
  // during a run its length changes at once, as its sampling does.
  if (!sim_.running && sim_.history_len > 0) {
    pending_cycles_label_ = n_cycles;
    return;
  }
  pending_cycles_label_.reset();
  cycles_label_->setText(history_cycles_text(n_cycles));
  cycles_label_->adjustSize();
}

void HistoryWindow::show_run_started() {
  see_history_button_->setEnabled(false);
  offered_.clear();
  if (pending_cycles_label_) {
    cycles_label_->setText(history_cycles_text(*pending_cycles_label_));
    cycles_label_->adjustSize();
    pending_cycles_label_.reset();
  }
}

void HistoryWindow::show_run_loaded() {
  pending_cycles_label_.reset();
  cycles_label_->setText(history_cycles_text(sim_.params.n_cycles));
  cycles_label_->adjustSize();
  offered_.assign(sim_.history_len + 1, series_layout(sim_.params));
}

void HistoryWindow::show_run_resumed() { see_history_button_->setEnabled(false); }

void HistoryWindow::note_sample(int k) {
  if (k < 1) return;
  if (static_cast<int>(offered_.size()) <= k) offered_.resize(k + 1);
  offered_[k] = series_layout(sim_.params);
}

QImage HistoryWindow::picture_as_shown() const {
  // The check boxes are drawn in the user's font, which a saved picture must
  // not depend on: their captions are drawn again in the pictures' own.
  return chart_.picture(series_layout(sim_.params), selected_series(), cycles_label_->text());
}

std::string HistoryWindow::samples_csv() const {
  const int count = sim_.history_len;
  std::vector<SeriesLayout> offered(count);
  for (int k = 1; k <= count; ++k)
    // A sample taken while this window did not hear of it (none in the
    // program) is given the settings of now.
    offered[k - 1] = k < static_cast<int>(offered_.size()) ? offered_[k] : series_layout(sim_.params);
  return history_csv(std::span(sim_.history + 1, count), offered);
}

QString HistoryWindow::suggested_name(const char* suffix) const {
  // The samples are those of the run that started from this seed.
  return QString("history_seed%1.%2").arg(sim_.run.seed).arg(suffix);
}

void HistoryWindow::save_chart_click() {
  save_file_as(services_, this,
               {"The history chart", "Save the History Chart", suggested_name("png"), "PNG pictures (*.png)"},
               png_of(picture_as_shown()));
}

void HistoryWindow::save_data_click() {
  const std::string csv = samples_csv();
  save_file_as(services_, this,
               {"The history data", "Save the History Data", suggested_name("csv"), "CSV files (*.csv)"},
               QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

void HistoryWindow::show_run_ended() { see_history_button_->setEnabled(true); }

void HistoryWindow::paintEvent(QPaintEvent* event) {
  // The chart holds every dot drawn so far; a repaint only shows it again.
  QPainter p(this);
  p.drawImage(event->rect(), chart_.image(), event->rect());
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The program itself only hides this window; a close comes from the user.
  if (event->isAccepted()) emit closed_by_user();
}

}  // namespace kivra::ui
