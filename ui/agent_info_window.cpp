/*
 * A fixed-size, always-on-top window that shows an agent's information as styled text in a
 * read-only box. show_lines rebuilds the text from lines of runs, and each run is formatted from
 * the box's own font with its own bold, underline, size and colour. Esc and the Close button close
 * the window. A hide that the program requests clears the text, while a spontaneous hide from the
 * window system keeps it.
 */
#include "ui/agent_info_window.h"

#include <QPushButton>
#include <QShortcut>
#include <QHideEvent>
#include <QTextCursor>
#include <QTextEdit>


namespace kivra::ui {

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 440;
constexpr int kTextPixels = 12;   // the box's font
constexpr int kSmallPixels = 11;  // the colour legend's, about 8 points

// InfoColour::black and any value not listed give black.
QColor colour_of(InfoColour c) {
  switch (c) {
    case InfoColour::red: return QColor(255, 0, 0);
    case InfoColour::green: return QColor(0, 128, 0);
    case InfoColour::blue: return QColor(0, 0, 255);
    case InfoColour::black: break;
  }
  return QColor(0, 0, 0);
}

// Starts from the box's font, so the fixed-width face and the base boldness carry over unless the
// run overrides them.
QTextCharFormat format_of(const InfoRun& run, const QFont& base) {
  QTextCharFormat f;
  QFont font = base;
  font.setBold(run.bold);
  font.setUnderline(run.underline);
  font.setPixelSize(run.small ? kSmallPixels : kTextPixels);
  f.setFont(font);
  f.setForeground(colour_of(run.colour));
  return f;
}

}  // namespace

AgentInfoWindow::AgentInfoWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("PopUpForm");
  setWindowTitle("Agent's information");
  setFixedSize(kWidth, kHeight);
  // Esc closes the window, as its Close button does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

  text_box_ = new QTextEdit(this);
  text_box_->setObjectName("RichEdit");
  text_box_->setReadOnly(true);
  text_box_->setLineWrapMode(QTextEdit::NoWrap);
  text_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Courier New where it is installed, another fixed-width face elsewhere.
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(kTextPixels);
  font.setBold(true);
  text_box_->setFont(font);
  // The text box fills the whole window; the Close button sits on top of it.
  text_box_->setGeometry(0, 0, kWidth, kHeight);

  close_button_ = new QPushButton("Close", this);
  close_button_->setObjectName("CloseButton");
  QFont bold = close_button_->font();
  bold.setBold(true);
  close_button_->setFont(bold);
  close_button_->adjustSize();
  close_button_->move(170, 5);
  // Raised because the text box was created first and would otherwise cover the button.
  close_button_->raise();
  connect(close_button_, &QPushButton::clicked, this, &AgentInfoWindow::close_button_click);
}

void AgentInfoWindow::show_lines(const std::vector<InfoLine>& lines) {
  // A window that is already open keeps its position; only a hidden one is shown again.
  if (!isVisible()) show();
  text_box_->setFocus();
  text_box_->clear();
  QTextCursor cursor(text_box_->document());
  const QFont base = text_box_->font();
  bool first = true;
  for (const InfoLine& line : lines) {
    // A block break is inserted only between lines, so there is no empty line at the end and an
    // empty list leaves the box empty.
    if (!first) cursor.insertBlock();
    first = false;
    for (const InfoRun& run : line.runs) cursor.insertText(QString::fromStdString(run.text), format_of(run, base));
  }
  // Moves the view back to the top of the new text.
  text_box_->moveCursor(QTextCursor::Start);
}

void AgentInfoWindow::hideEvent(QHideEvent* event) {
  // Spontaneous hides come from the window system, for example minimising, and keep the text;
  // hide() and close() clear it.
  if (!event->spontaneous()) text_box_->clear();
  QWidget::hideEvent(event);
}

}  // namespace kivra::ui
