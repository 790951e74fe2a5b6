#pragma once
// The agent information window: the details of one agent in a read-only rich
// text box, with a small Close button over it. Hiding it empties it, so it
// never shows an agent of an earlier moment.

#include <QWidget>
#include <vector>

#include "engine/agent_information.h"

class QPushButton;
class QTextEdit;

namespace kivra::ui {

class AgentInfoWindow : public QWidget {
  Q_OBJECT

 public:
  AgentInfoWindow();

  // Shows the window if hidden, gives its text box the focus, empties it and
  // writes the lines with their styles.
  void show_lines(const std::vector<InfoLine>& lines);
  void close_button_click() { close(); }

  QTextEdit* text_box() const { return text_box_; }
  QPushButton* close_button() const { return close_button_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QTextEdit* text_box_;
  QPushButton* close_button_;
};

}  // namespace kivra::ui
