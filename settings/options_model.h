#pragma once
// The options dialog without any window: the texts of its fields, the states
// of its boxes, radio buttons and lists, its three sliders, which controls are
// enabled or shown, and its own value agents_memo. Every change goes through
// the handler the dialog runs for it, so the coupled controls follow as the
// user sees them; the OK action checks the values and applies them to the
// parameters, and says as plain data what the windows must do.
//
// The Qt dialog shows this model and sends it the user's edits (then shows it
// again); kivra-batch runs the same model hidden at start-up. Both therefore
// accept, refuse and apply the same values.
//
// A handler runs only when a control's value actually changes: setting a field
// to the text it already holds, or a box to the state it already has, runs
// nothing.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/params.h"
#include "engine/run_state.h"
#include "settings/option_checks.h"

namespace kivra {

// The check boxes, named after their parameter (the windows' control in brackets).
enum class OptionsBox {
  show_world,       // "Show World" (CheckBox4)
  once_a_cycle,     // "Update only once a cycle" (CheckBox5)
  show_bold_veng,   // "Show Boldness x Vengefulness" (CheckBox17)
  show_news,        // "Show News" (CheckBox10)
  show_history,     // "Show History" (CheckBox12)
  play_sound,       // "Play a sound when finishing" (CheckBox11)
  save_details,     // "Save detailed table" (CheckBox1)
  save_summary,     // "Save summary" (CheckBox14)
  save_onecycle,    // "Save one cycle" (CheckBox19)
  save_images,      // "Save images of the World:" (CheckBox18)
  die_after_repro,  // "Agents die immediately after reproducing" (CheckBox6)
  recognize_rel,    // "Agents can recognize relatives" (CheckBox2)
  trust_game,       // "Trust Game" (CheckBox13)
  t_best,           // "Towards the best neighbor" (CheckBox7)
  av_worst,         // "Avoiding the worst neighbor" (CheckBox15)
  norms,            // "Norms" (CheckBox8)
  metanorms,        // "Metanorms" (CheckBox9)
};
constexpr int kOptionsBoxCount = 17;

// The drop-down lists. A trait list of one page always shows the same entry as
// the list of the same name on the other page, so each pair is one list here.
enum class OptionsList {
  delay,  // " Delay (milliseconds)" (ComboBox1): "0", "10", "20", "50", "100", "200", "300", "600", "1000"
  bold,   // "Boldness" (ComboBox3 and ComboBox6): "0" to "10"
  veng,   // "Vengefulness" (ComboBox2 and ComboBox5): "0" to "10"
  grat,   // "Gratefulness" (ComboBox7): "0" to "10"
  remb,   // "Remembrance" (ComboBox4): "0" to "10"
  v_vr,   // "Range of vision of vigilante agent:" (ComboBox14): "0" to "4"
};
constexpr int kOptionsListCount = 6;

// " Agents will play: ": RadioButton9, RadioButton10, RadioButton11.
enum class GameChoice { ca_only, pd_only, both };

// Which of the agents controls has the keyboard focus; the dialog tells the
// model as the focus moves. A change of the agents count made there is the
// user's choice and is remembered in agents_memo.
enum class AgentsFocus { elsewhere, agents_field, agents_slider };

// Number of entries of each list, and the texts of the delay list.
int list_size(OptionsList list);
extern const std::array<int, 9> kDelayEntries;

// The labels beside the output boxes and the message after a first start.
inline constexpr const char* kDetailedTableLabel = "(kivradet.dat)";
inline constexpr const char* kSummaryLabel = "(kivramr.dat)";
inline constexpr const char* kOneCycleLabel = "(kivracyc.dat)";
inline constexpr const char* kFirstTimeMessage = "If you need help to understand something, please press the key \"F1\".";

// What failed in an OK action.
struct OkFailure {
  std::string message;
  // A text that should be an integer and is not. The message names the
  // field, whose page comes to the front with the field selected, as for a
  // check; a list with nothing selected (has_field clear) has the message alone.
  bool conversion_error = false;
  OptionsPage page = OptionsPage::general_1;  // brought to the front
  OptionsField field = OptionsField::w_height;  // selected and focused while on screen
  int check = 0;  // 1..15 for the option checks, kCycleToSaveCheck, kCyclesCheck, 0 for a conversion
  bool has_field = true;
};
inline constexpr int kCycleToSaveCheck = 16;  // the cycle to save lies beyond the run
inline constexpr int kCyclesCheck = 17;       // a negative number of cycles

struct WindowTexts {
  std::string application_title;
  std::string main_caption;
};

// The new-agent window's trait lists by choice of games; Boldness is always shown.
struct NewAgentLayout {
  bool vengefulness_shown = true;
  bool gratefulness_and_remembrance_shown = true;
  int client_height = 143;
};

// What the windows must do after an OK action. Each is set once the step that
// decides it has run, so a failure part-way through says what was done before.
struct WindowEffects {
  std::optional<bool> world_window_shown;    // and the main window's "World" entry checked
  std::optional<bool> bold_veng_colours;     // world menu "Boldness x Vengefulness", else "Remembrance x Gratefulness"
  std::optional<WindowTexts> texts;          // application title and main window caption
  std::optional<NewAgentLayout> new_agent_layout;
  std::optional<int> delay_menu_entry;       // the world window's "Delay" entry with this number is checked
  std::optional<bool> news_window_shown;     // and the main window's "News" entry checked
  std::optional<int> history_cycles_label;   // the history window's n_cyclesLabel, from n_cycles
  std::optional<bool> history_window_shown;  // and the main window's "History" entry checked
  bool history_series_changed = false;       // place the history series boxes for ca_only, pd_only, norms, recognize_rel
  bool dialog_closed = false;                // the dialog closes; its controls already show the parameters again
  bool clear_world = false;                  // the world's size changed: every cell emptied, obstacles too
  bool size_world_view = false;              // and then size_world_view, as the world is shown
};

struct OkOutcome {
  std::optional<OkFailure> failure;  // nothing: every step ran
  WindowEffects effects;
};

class OptionsModel {
 public:
  // The controls as the dialog starts, with the lists preselected as the
  // program's start-up does before it reads the settings file: delay "200",
  // every trait list "5", the vision list "2". agents_memo starts at 0, so a
  // change of the world's size before the first OK drops the agents count to
  // 0; start-up's hidden OK sets it to the count read.
  OptionsModel();

  // --- What the dialog shows --------------------------------------------
  const std::string& text(OptionsField field) const;
  bool checked(OptionsBox box) const;
  int position(OptionsList list) const;       // -1: nothing selected
  std::string entry(OptionsList list) const;  // the entry shown; "" when nothing is selected
  bool flat() const { return flat_; }
  GameChoice games() const { return games_; }
  bool choose_seed() const { return choose_seed_; }
  bool sexual() const { return sexual_; }
  bool intentional() const { return intentional_; }
  int height_slider() const { return height_slider_; }  // 0..100
  int width_slider() const { return width_slider_; }    // 0..100
  int agents_slider() const { return agents_slider_; }  // 0..agents_slider_max
  int agents_slider_max() const { return agents_max_; }
  int agents_memo() const { return agents_memo_; }

  // Enabled and shown states that the handlers change; every other control is
  // always enabled and shown (the " Inheritance of Wealth " group is never
  // shown at all). A label follows the control it names.
  bool enabled(OptionsField field) const;
  bool enabled(OptionsBox box) const;
  bool enabled(OptionsList list) const;
  bool shown(OptionsField field) const;

  // --- The user's edits -------------------------------------------------
  // Each runs the control's handler and returns the conversion error that a
  // coupling handler met, if any, naming the field ("'%s' is not a valid
  // integer value for Width."); error_field() is the field whose text it is.
  std::optional<std::string> set_text(OptionsField field, const std::string& text);
  void set_checked(OptionsBox box, bool checked);
  void select(OptionsList list, int position);  // outside the list: nothing selected
  void set_flat(bool flat);
  void select_games(GameChoice games);
  void set_choose_seed(bool choose);
  void set_sexual(bool sexual);
  void set_intentional(bool intentional);  // "Intentional" (RadioButton8), else "Random" (RadioButton7)
  std::optional<std::string> move_height_slider(int position);
  std::optional<std::string> move_width_slider(int position);
  void move_agents_slider(int position);
  void set_focus(AgentsFocus focus) { focus_ = focus; }
  OptionsField error_field() const { return error_field_; }
  // Why the last edit changed a value the user did not type: a side beyond
  // 100 or below 0, an agents count beyond what the world takes (the count
  // chosen is kept and comes back when the world grows). Empty when the
  // last edit changed nothing of the kind.
  const std::string& note() const { return note_; }

  // --- The dialog's routines --------------------------------------------
  // Copies the parameters into the controls, running the handlers as it goes.
  // It runs whenever the dialog closes (OK, Cancel, the close box), so Cancel
  // is this routine. Every step runs even when a coupling handler meets a
  // field that is not a number; the first such error is returned.
  std::optional<std::string> params_to_controls(const TSimParams& params);

  // The OK action: normalises the fields, makes the fifteen checks and, when
  // they pass, applies the controls to `params` and derives the run's
  // malthus_limit and mutation_rate from them (taking effect at once during a
  // run), then closes the dialog (which runs params_to_controls). The Mutation
  // Rate's "," and "." become `decimal_separator`, the user's locale's.
  // Values applied before a failure stay applied, as the dialog always did.
  OkOutcome ok_button_click(TSimParams& params, RunState& run, char decimal_separator);

 private:
  std::string& field(OptionsField f) { return texts_[static_cast<int>(f)]; }
  bool& box(OptionsBox b) { return boxes_[static_cast<int>(b)]; }

  // The field's conversion error, remembered as the last one.
  std::string conversion_error(OptionsField f);

  // Handlers.
  std::optional<std::string> world_side_changed(OptionsField side);
  std::optional<std::string> agents_field_changed();
  void set_agents_slider(int position);
  void box_clicked(OptionsBox box);
  void movement_clicked();
  bool agents_focused() const { return focus_ != AgentsFocus::elsewhere; }

  std::array<std::string, kOptionsFieldCount> texts_;
  std::array<bool, kOptionsBoxCount> boxes_{};
  std::array<int, kOptionsListCount> lists_{};
  bool flat_ = false;
  GameChoice games_ = GameChoice::both;
  bool choose_seed_ = false;
  bool sexual_ = true;
  bool intentional_ = true;
  int height_slider_ = 22;
  int width_slider_ = 22;
  int agents_slider_ = 100;
  int agents_max_ = 220;
  int agents_memo_ = 0;
  AgentsFocus focus_ = AgentsFocus::elsewhere;
  OptionsField error_field_ = OptionsField::w_height;
  std::string note_;
};

}  // namespace kivra
