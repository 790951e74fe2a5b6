#pragma once
// The options dialog: four pages of controls over the options model. The
// dialog shows the model's values, hands every edit and click of the user to
// the model's handler for it and shows the model again, and on OK runs the
// model's OK action and does what its result asks of the windows.

#include <QDialog>
#include <array>
#include <vector>

#include "engine/simulation.h"
#include "settings/options_model.h"
#include "ui/windows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QGroupBox;

namespace kivra::ui {

class DesktopServices;

// The decimal separator of the user's locale, by the rule both programs follow
// (engine/decimal_separator.h).
char user_decimal_separator();

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  OptionsDialog(Simulation& sim, Windows& windows, DesktopServices& services);

  OptionsModel& model() { return model_; }
  const OptionsModel& model() const { return model_; }

  // The OK action on the controls as they are: on a failure the page comes to
  // the front, the message is shown and the field selected and focused (while
  // the dialog is on screen); on success the windows follow the new values.
  OkOutcome ok_button_click();
  void cancel_button_click();
  // The parameters into the controls, as every close of the dialog does.
  void params_to_controls();
  // What an applied OK asks of the windows; also used at start-up.
  void act_on(const WindowEffects& effects);

  // The number shown in the delay list (the delay the progress bar switches back to).
  int listed_delay() const;
  // The progress bar has switched the delay off (or on again). While it is
  // off, the list keeps showing the number chosen in it, not the 0 in force,
  // so that the bar can switch it back on and the settings keep it.
  void set_delay_switched_off(bool off) { delay_switched_off_ = off; }
  // The View menu's entries check and clear these boxes.
  void set_show_world_box(bool on);
  void set_show_news_box(bool on);
  void set_show_history_box(bool on);
  // A run has fixed its seed: the Random Seed's "Choose" field offers it,
  // so that the run can be made again.
  void offer_seed(int32_t seed);
  // The labels beside the output boxes, set at start-up.
  void set_output_file_labels();

  // Shows every control as the model has it.
  void show_model();

  // The controls, for the windows that act on them and for tests.
  QLineEdit* field(OptionsField f) const { return fields_[static_cast<int>(f)]; }
  QCheckBox* box(OptionsBox b) const { return boxes_[static_cast<int>(b)]; }
  // The list of the page ("Prisoner's Dilemma" or "Collective Action" for the
  // two shared trait lists: first the former).
  QComboBox* list(OptionsList l, int copy = 0) const;
  QScrollBar* height_slider() const { return height_slider_; }
  QScrollBar* width_slider() const { return width_slider_; }
  QScrollBar* agents_slider() const { return agents_slider_; }
  QTabWidget* pages() const { return pages_; }
  QLabel* note_label() const { return note_label_; }
  QPushButton* ok_button() const { return ok_button_; }
  QWidget* page(OptionsPage p) const;

 protected:
  void done(int result) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build_general_1(QWidget* page);
  void build_general_2(QWidget* page);
  void build_prisoners_dilemma(QWidget* page);
  void build_collective_action(QWidget* page);
  QLineEdit* make_field(OptionsField f, const char* name, int max_length, QWidget* parent);
  QCheckBox* make_box(OptionsBox b, const char* name, QWidget* parent);  // captioned by box_label
  QComboBox* make_list(OptionsList l, const char* name, QWidget* parent);
  QRadioButton* make_radio(const char* name, const QString& caption, QWidget* parent);
  QLabel* make_label(const QString& caption, QWidget* parent, const char* name = nullptr);
  void connect_controls();

  // Hands an edit to the model, reports a conversion error, shows the model.
  void field_edited(OptionsField f, const QString& text);
  void report(const std::optional<std::string>& error);
  void sync_focus();
  void show_failure(const OkFailure& failure);
  void apply_run_state();

  Simulation& sim_;
  Windows& windows_;
  DesktopServices& services_;
  OptionsModel model_;

  QTabWidget* pages_ = nullptr;
  std::array<QLineEdit*, kOptionsFieldCount> fields_{};
  std::array<QCheckBox*, kOptionsBoxCount> boxes_{};
  std::array<std::vector<QComboBox*>, kOptionsListCount> lists_{};
  // The labels that are enabled or shown with their field or list.
  std::array<std::vector<QWidget*>, kOptionsFieldCount> field_labels_{};
  std::vector<QWidget*> vision_labels_;
  QScrollBar* height_slider_ = nullptr;
  QScrollBar* width_slider_ = nullptr;
  QScrollBar* agents_slider_ = nullptr;
  QRadioButton* torus_ = nullptr;
  QRadioButton* flat_ = nullptr;
  QRadioButton* ca_only_ = nullptr;
  QRadioButton* pd_only_ = nullptr;
  QRadioButton* both_games_ = nullptr;
  QRadioButton* randomize_ = nullptr;
  QRadioButton* choose_ = nullptr;
  QRadioButton* asexual_ = nullptr;
  QRadioButton* sexual_ = nullptr;
  QRadioButton* random_moves_ = nullptr;
  QRadioButton* intentional_ = nullptr;
  QGroupBox* inheritance_group_ = nullptr;
  QLabel* detailed_label_ = nullptr;
  QLabel* summary_label_ = nullptr;
  QLabel* one_cycle_label_ = nullptr;
  QLabel* note_label_ = nullptr;
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QPushButton* help_button_ = nullptr;
  bool showing_model_ = false;
  bool delay_switched_off_ = false;
};

}  // namespace kivra::ui
