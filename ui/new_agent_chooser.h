#pragma once
// The new-agent chooser: the traits of the agents that the user places in the
// world during a run, in four lists "0" to "10". The lists that the chosen
// games do not use are hidden and the window shrinks to those shown.

#include <QWidget>
#include <array>

#include "engine/simulation.h"
#include "engine/user_edits.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "ui/windows.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kivra::ui {

class NewAgentChooser : public QWidget {
  Q_OBJECT

 public:
  NewAgentChooser(Simulation& sim, Windows& windows);

  // The chosen traits; a list with nothing selected counts as 0.
  ChosenTraits chosen() const;
  // The lists' positions as the settings file keeps them (-1: nothing selected).
  NewAgentPositions positions() const;
  void set_positions(const NewAgentPositions& positions);
  // Which lists are shown and the client height, as the options ask.
  void set_layout(const NewAgentLayout& layout);

  void done_button_click();

  // Boldness, Vengefulness, Gratefulness, Remembrance.
  QComboBox* list(int i) const { return lists_[i]; }
  QLabel* label(int i) const { return labels_[i]; }
  QPushButton* done_button() const { return done_button_; }

 private:
  void set_client_height(int height);

  Simulation& sim_;
  Windows& windows_;
  std::array<QComboBox*, 4> lists_{};
  std::array<QLabel*, 4> labels_{};
  QPushButton* done_button_;
  int width_ = 0;  // as the captions and lists need, at least the usual 160
};

}  // namespace kivra::ui
