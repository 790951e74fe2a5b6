/*
 * Builds the window where the user picks the four traits of agents placed during a run: four rows
 * of a caption and a list holding "0" to "10", and a bold Done button that hands over to
 * new_agent_done with the simulation and windows. The constructor measures the captions first so
 * that every list starts right of the widest one, then derives the window's width from the lists.
 * set_layout hides the rows its flags turn off and resizes through set_client_height, which keeps
 * Done near the bottom. chosen turns an empty selection into 0, while positions and set_positions
 * keep -1 for it.
 */
#include "ui/new_agent_chooser.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/world_tools.h"

namespace kivra::ui {

namespace {

// Pixel metrics: the usual width, the full client height, the first row's top, the step between
// rows, and Done's top measured up from the bottom; Done is 25 high, so 6 pixels stay below it.
constexpr int kWidth = 160;
constexpr int kFullHeight = 143;
constexpr int kRowTop = 8;
constexpr int kRowStep = 25;
constexpr int kDoneAboveBottom = 31;

}  // namespace

NewAgentChooser::NewAgentChooser(Simulation& sim, Windows& windows)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sim_(sim),
      windows_(windows) {
  setObjectName("NewAgentForm");
  setWindowTitle("New Agent");
  const char* captions[] = {"Boldness", "Vengefulness", "Gratefulness", "Remembrance"};
  const char* names[] = {"BoldnessList", "VengefulnessList", "GratefulnessList", "RemembranceList"};
  // The lists start right of the widest caption in this desktop's font.
  int captions_right = 0;
  for (int i = 0; i < 4; ++i) {
    labels_[i] = new QLabel(captions[i], this);
    labels_[i]->adjustSize();
    // Captions start at x 8, so a caption 70 pixels wide puts captions_right at 78.
    captions_right = std::max(captions_right, 8 + labels_[i]->width());
  }
  // Lists sit at x 92 at least, or 4 pixels past the widest caption: a captions_right of 78 keeps
  // 92, one of 100 gives 104.
  const int lists_left = std::max(92, captions_right + 4);
  for (int i = 0; i < 4; ++i) {
    // Rows are 25 apart, with tops at 8, 33, 58 and 83, and each label ends 12 pixels short of its
    // list.
    labels_[i]->setGeometry(8, kRowTop + kRowStep * i, lists_left - 12, 22);
    labels_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lists_[i] = new QComboBox(this);
    lists_[i]->setObjectName(names[i]);
    // Item index equals the value shown, so a list's current index is the trait itself.
    for (int v = 0; v <= 10; ++v) lists_[i]->addItem(QString::number(v));
    lists_[i]->setGeometry(lists_left, kRowTop + kRowStep * i, std::max(56, lists_[i]->sizeHint().width()), 22);
    labels_[i]->setBuddy(lists_[i]);
  }
  // The width is measured from the first list only, as all lists share one left edge; it never
  // falls below 160.
  width_ = std::max(kWidth, lists_[0]->geometry().right() + 13);
  // Every list starts at 5, the middle of 0..10, until the settings supply positions.
  set_positions({5, 5, 5, 5});

  done_button_ = new QPushButton("Done", this);
  done_button_->setObjectName("DoneButton");
  QFont bold = done_button_->font();
  bold.setBold(true);
  done_button_->setFont(bold);
  connect(done_button_, &QPushButton::clicked, this, &NewAgentChooser::done_button_click);
  set_client_height(kFullHeight);
}

// Done stays the same distance above the bottom whatever lists are shown.
void NewAgentChooser::set_client_height(int height) {
  setFixedSize(width_, height);
  // Done is 75 wide and sits 2 pixels left of centre: at width 160 and height 143 it spans x
  // 40..115 and y 112..137.
  done_button_->setGeometry((width_ - 75) / 2 - 2, height - kDoneAboveBottom, 75, 25);
}

ChosenTraits NewAgentChooser::chosen() const {
  // currentIndex is -1 when nothing is selected; that counts as trait 0.
  const auto value = [this](int i) { return lists_[i]->currentIndex() < 0 ? 0 : lists_[i]->currentIndex(); };
  return {value(0), value(1), value(2), value(3)};
}

NewAgentPositions NewAgentChooser::positions() const {
  return {lists_[0]->currentIndex(), lists_[1]->currentIndex(), lists_[2]->currentIndex(),
          lists_[3]->currentIndex()};
}

void NewAgentChooser::set_positions(const NewAgentPositions& positions) {
  for (int i = 0; i < 4; ++i) {
    const int p = positions[i];
    // Positions outside 0..10, such as 11, clear the selection rather than pick a value.
    lists_[i]->setCurrentIndex(p >= 0 && p <= 10 ? p : -1);
  }
}

void NewAgentChooser::set_layout(const NewAgentLayout& layout) {
  labels_[1]->setVisible(layout.vengefulness_shown);
  lists_[1]->setVisible(layout.vengefulness_shown);
  for (int i : {2, 3}) {
    labels_[i]->setVisible(layout.gratefulness_and_remembrance_shown);
    lists_[i]->setVisible(layout.gratefulness_and_remembrance_shown);
  }
  // Resizing after the visibility changes keeps Done at the same distance above the new bottom.
  set_client_height(layout.client_height);
}

void NewAgentChooser::done_button_click() { new_agent_done(sim_, windows_); }

}  // namespace kivra::ui
