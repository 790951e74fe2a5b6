/*
 * Builds the four-page options dialog and keeps it as a view of an OptionsModel: each control
 * writes into model_ through the handlers of connect_controls, and show_model then rewrites every
 * control from the model, guarded by showing_model_ so that slider signals it causes are not taken
 * as user moves. OK passes sim_.params and sim_.run to the model, applies the window effects it
 * returns through act_on and shows any failure at its field. Any close other than a successful OK
 * reloads the controls from the parameters, so unapplied edits are discarded. Fields, boxes and
 * lists are kept in arrays indexed by their enum values; a list enum can own several combo boxes
 * on different pages.
 */
#include "ui/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "engine/decimal_separator.h"
#include "settings/option_keys.h"
#include "ui/clear_world.h"
#include "ui/desktop_services.h"
#include "ui/focus_scroll_bar.h"
#include "ui/help_browser.h"
#include "ui/history_window.h"
#include "ui/length_limit.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/saved_runs.h"
#include "ui/syntax_file_actions.h"
#include "ui/world_window.h"
#include "ui/world_interaction.h"
#include "ui/world_tools.h"
#include "ui/world_view.h"

namespace kivra::ui {

using F = OptionsField;
using B = OptionsBox;
using L = OptionsList;

char user_decimal_separator() {
  std::string note;  // the desktop falls back to "." without a word, as it always has
  // The separator is passed to the model on OK, which reads number fields with it.
  return locale_decimal_separator(note);
}

namespace {

// Enum values index fields_, boxes_, lists_ and field_labels_.
int at(F f) { return static_cast<int>(f); }
int at(B b) { return static_cast<int>(b); }
int at(L l) { return static_cast<int>(l); }

// Copies exactly size() bytes as UTF-8, so the label needs no terminating null.
QString label_of(OptionsList l) { return QString::fromUtf8(list_label(l).data(), static_cast<int>(list_label(l).size())); }

QGroupBox* group(const QString& title, QWidget* parent) {
  auto* g = new QGroupBox(title, parent);
  return g;
}

}  // namespace

OptionsDialog::OptionsDialog(Simulation& sim, Windows& windows, DesktopServices& services)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      sim_(sim),
      windows_(windows),
      services_(services) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  setModal(true);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  // page() finds a tab by the enum's value, so tabs must be added in the order of OptionsPage's
  // numbering.
  const OptionsPage order[] = {OptionsPage::general_1, OptionsPage::general_2, OptionsPage::prisoners_dilemma,
                               OptionsPage::collective_action};
  for (OptionsPage p : order) {
    auto* w = new QWidget(pages_);
    pages_->addTab(w, QString::fromUtf8(page_title(p).data(), static_cast<int>(page_title(p).size())));
  }
  // Builders run after all tabs exist, since each takes its page through page().
  build_general_1(page(OptionsPage::general_1));
  build_general_2(page(OptionsPage::general_2));
  build_prisoners_dilemma(page(OptionsPage::prisoners_dilemma));
  build_collective_action(page(OptionsPage::collective_action));
  // The page shown is the one last shown; the first time it is this one.
  pages_->setCurrentWidget(page(OptionsPage::prisoners_dilemma));

  ok_button_ = new QPushButton("OK", this);
  ok_button_->setObjectName("OKButton");
  // Enter presses OK.
  ok_button_->setDefault(true);
  cancel_button_ = new QPushButton("Cancel", this);
  cancel_button_->setObjectName("CancelButton");
  help_button_ = new QPushButton("&Help", this);
  help_button_->setObjectName("HelpBtn");
  // Why a value the user did not type stands in a field (a side above 100,
  // an agents count the world cannot take).
  note_label_ = new QLabel(this);
  note_label_->setObjectName("NoteLabel");
  note_label_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(note_label_, 1);
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel_button_);
  buttons->addWidget(help_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buttons);
  // The dialog's size follows the layout's size hint and cannot be dragged; hidden groups such as
  // the inheritance one take no space.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // connect_controls walks every slot of fields_, boxes_ and lists_, so each builder must have
  // created its controls first; show_model then fills them from the model.
  connect_controls();
  show_model();
}

QWidget* OptionsDialog::page(OptionsPage p) const { return pages_->widget(static_cast<int>(p)); }

QComboBox* OptionsDialog::list(OptionsList l, int copy) const {
  const std::vector<QComboBox*>& copies = lists_[at(l)];
  // A copy index past the copies made gives nullptr rather than an out-of-range access.
  return copy < static_cast<int>(copies.size()) ? copies[copy] : nullptr;
}

QLineEdit* OptionsDialog::make_field(OptionsField f, const char* name, int max_length, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // A max_length of 0 means no length validator.
  if (max_length > 0) e->setValidator(new LengthLimit(max_length, e));
  // Fields of up to 4 characters get 48 pixels, the rest 90: the agents field (4) is narrow, the
  // cycles field (7) wide.
  e->setMaximumWidth(max_length > 0 && max_length <= 4 ? 48 : 90);
  fields_[at(f)] = e;
  return e;
}

QCheckBox* OptionsDialog::make_box(OptionsBox b, const char* name, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(box_label(b).data(), static_cast<int>(box_label(b).size())), parent);
  c->setObjectName(name);
  boxes_[at(b)] = c;
  return c;
}

QComboBox* OptionsDialog::make_list(OptionsList l, const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(false);
  for (int i = 0; i < list_size(l); ++i)
    c->addItem(l == L::delay ? QString::number(kDelayEntries[i]) : QString::number(i));
  // push_back lets one list enum gain a second combo box on another page.
  lists_[at(l)].push_back(c);
  return c;
}

QRadioButton* OptionsDialog::make_radio(const char* name, const QString& caption, QWidget* parent) {
  auto* r = new QRadioButton(caption, parent);
  r->setObjectName(name);
  return r;
}

QLabel* OptionsDialog::make_label(const QString& caption, QWidget* parent, const char* name) {
  auto* l = new QLabel(caption, parent);
  if (name) l->setObjectName(name);
  return l;
}

void OptionsDialog::build_general_1(QWidget* p) {
  auto* grid = new QGridLayout(p);

  // Number of agents, with its slider.
  auto* agents_row = new QHBoxLayout;
  agents_row->addWidget(make_label("Number of Agents:", p));
  agents_row->addWidget(make_field(F::ini_n_agents, "Edit3", 4, p));
  agents_slider_ = new FocusScrollBar(Qt::Horizontal, p);
  agents_slider_->setObjectName("ScrollBar3");
  agents_row->addWidget(agents_slider_, 1);
  grid->addLayout(agents_row, 0, 0, 1, 2);

  QGroupBox* world = group(" World Dimensions ", p);
  auto* wg = new QGridLayout(world);
  height_slider_ = new FocusScrollBar(Qt::Horizontal, world);
  height_slider_->setObjectName("ScrollBar1");
  width_slider_ = new FocusScrollBar(Qt::Horizontal, world);
  width_slider_->setObjectName("ScrollBar2");
  wg->addWidget(make_label("Height:", world), 0, 0);
  wg->addWidget(make_field(F::w_height, "Edit1", 3, world), 0, 1);
  wg->addWidget(height_slider_, 0, 2);
  wg->addWidget(make_label("Width:", world), 1, 0);
  wg->addWidget(make_field(F::w_width, "Edit2", 3, world), 1, 1);
  wg->addWidget(width_slider_, 1, 2);
  for (QScrollBar* s : {height_slider_, width_slider_}) {
    // The world's height and width sliders run 0..100, the tooltip's maximum.
    s->setRange(0, 100);
    s->setMinimumWidth(120);
  }
  for (F f : {F::w_height, F::w_width}) field(f)->setToolTip("Maximum: 100");
  for (QScrollBar* s : {height_slider_, width_slider_, agents_slider_}) {
    // A slider takes the keyboard focus when it is used, as the agents
    // count remembers only the user's own choices on its controls.
    s->setFocusPolicy(Qt::StrongFocus);
    s->setPageStep(10);
    s->setInvertedControls(false);  // the arrow keys move the slider the way they point
  }
  grid->addWidget(world, 1, 0);

  QGroupBox* shape = group(" The World is ", p);
  auto* sg = new QVBoxLayout(shape);
  torus_ = make_radio("RadioButton1", "a Torus", shape);
  flat_ = make_radio("RadioButton2", "Flat", shape);
  sg->addWidget(torus_);
  sg->addWidget(flat_);
  grid->addWidget(shape, 1, 1);

  auto* cycles_row = new QHBoxLayout;
  cycles_row->addWidget(make_label("How many cycles must be executed?", p));
  cycles_row->addWidget(make_field(F::n_cycles, "Edit18", 7, p));
  cycles_row->addStretch(1);
  grid->addLayout(cycles_row, 2, 0, 1, 2);

  auto* show = new QVBoxLayout;
  show->addWidget(make_box(B::show_world, "CheckBox4", p));
  show->addWidget(make_box(B::once_a_cycle, "CheckBox5", p));
  show->addWidget(make_box(B::show_bold_veng, "CheckBox17", p));
  grid->addLayout(show, 3, 0);
  auto* show2 = new QVBoxLayout;
  show2->addWidget(make_box(B::show_news, "CheckBox10", p));
  show2->addWidget(make_box(B::show_history, "CheckBox12", p));
  show2->addWidget(make_box(B::play_sound, "CheckBox11", p));
  grid->addLayout(show2, 3, 1);

  QGroupBox* output = group(" Output Files", p);
  auto* og = new QGridLayout(output);
  // One row per table: its box, the label with its file, and the button that
  // opens it in the statistics package.
  const auto output_row = [&](int row, OptionsBox b, const char* box_name, QLabel*& label,
                              const char* label_name, const char* button_name, SyntaxTable table) {
    og->addWidget(make_box(b, box_name, output), row, 0);
    label = make_label("", output, label_name);
    og->addWidget(label, row, 1);
    auto* open = new QPushButton("Open", output);
    open->setObjectName(button_name);
    // The output directory is read when Open is clicked, not when the dialog is built.
    connect(open, &QPushButton::clicked, this,
            [this, table] { open_output_table(table, sim_.output.dir, services_, this); });
    og->addWidget(open, row, 2);
  };
  output_row(0, B::save_details, "CheckBox1", detailed_label_, "Label9", "OpenDetailedButton",
             SyntaxTable::detailed);
  output_row(1, B::save_summary, "CheckBox14", summary_label_, "Label12", "OpenSummaryButton",
             SyntaxTable::summary);
  output_row(2, B::save_onecycle, "CheckBox19", one_cycle_label_, "Label31", "BtOpenCycle",
             SyntaxTable::one_cycle);
  auto* cycle_row = new QHBoxLayout;
  QLabel* cycle_label = make_label("Cycle number:", output, "Label32");
  cycle_row->addWidget(cycle_label);
  // A max_length of 0 leaves the cycle number unlimited in length.
  cycle_row->addWidget(make_field(F::cycletosave, "Edit26", 0, output));
  cycle_row->addStretch(1);
  og->addLayout(cycle_row, 3, 0, 1, 3);
  // field_labels_ lets show_model enable and show a field's labels with the field itself.
  field_labels_[at(F::cycletosave)] = {cycle_label};
  og->addWidget(make_box(B::save_images, "CheckBox18", output), 4, 0);
  auto* images_row = new QHBoxLayout;
  images_row->addWidget(make_field(F::image_every, "Edit5", 0, output));
  field(F::image_every)->setMaximumWidth(40);
  QLabel* images_label = make_label("pictures with the name", output, "Label13");
  images_row->addWidget(images_label);
  images_row->addWidget(make_field(F::image_name, "Edit25", 0, output));
  og->addLayout(images_row, 5, 0, 1, 3);
  field_labels_[at(F::image_every)] = {images_label};
  // Both image fields share one label, so it is set twice in each show_model and the later field's
  // state wins.
  field_labels_[at(F::image_name)] = {images_label};
  grid->addWidget(output, 4, 0);

  QGroupBox* delay = group(label_of(L::delay), p);
  auto* dg = new QVBoxLayout(delay);
  dg->addWidget(make_list(L::delay, "ComboBox1", delay));
  dg->addStretch(1);
  grid->addWidget(delay, 4, 1);
}

void OptionsDialog::build_general_2(QWidget* p) {
  auto* grid = new QGridLayout(p);

  QGroupBox* games = group(" Agents will play: ", p);
  auto* gg = new QVBoxLayout(games);
  ca_only_ = make_radio("RadioButton9", "Collective Action Only", games);
  pd_only_ = make_radio("RadioButton10", "Prisoner's Dilemma Only", games);
  both_games_ = make_radio("RadioButton11", "Collective Action and Prisoner's Dilemma", games);
  for (QRadioButton* r : {ca_only_, pd_only_, both_games_}) gg->addWidget(r);
  grid->addWidget(games, 0, 0);

  QGroupBox* malthus = group(" Malthusian correction occurs when...", p);
  auto* mg = new QGridLayout(malthus);
  mg->addWidget(make_field(F::malthus_max, "Edit11", 2, malthus), 0, 0);
  mg->addWidget(make_label("% of the available space is occupied.", malthus), 0, 1);
  mg->addWidget(make_field(F::malthus_rate, "Edit12", 2, malthus), 1, 0);
  mg->addWidget(make_label("% of the agents die in this occasion", malthus), 1, 1);
  grid->addWidget(malthus, 1, 0);

  QGroupBox* seed = group(" Random Seed ", p);
  auto* rg = new QHBoxLayout(seed);
  randomize_ = make_radio("RadioButton3", "Randomize", seed);
  choose_ = make_radio("RadioButton4", "Choose", seed);
  rg->addWidget(randomize_);
  rg->addWidget(choose_);
  rg->addWidget(make_field(F::seed, "Edit4", 0, seed));
  grid->addWidget(seed, 0, 1);

  QGroupBox* age = group(" Age ", p);
  auto* ag = new QGridLayout(age);
  ag->addWidget(make_label("Aver.", age), 0, 1);
  ag->addWidget(make_label("Std. Dev.", age), 0, 2);
  ag->addWidget(make_label("Age of Reprod.", age), 1, 0);
  ag->addWidget(make_field(F::repro_age, "Edit17", 0, age), 1, 1);
  ag->addWidget(make_field(F::repro_std, "Edit20", 0, age), 1, 2);
  QLabel* death_label = make_label("Death Age", age, "Label11");
  ag->addWidget(death_label, 2, 0);
  ag->addWidget(make_field(F::age, "Edit6", 0, age), 2, 1);
  ag->addWidget(make_field(F::age_std, "Edit8", 0, age), 2, 2);
  ag->addWidget(make_box(B::die_after_repro, "CheckBox6", age), 3, 0, 1,
                3);
  field_labels_[at(F::age)] = {death_label};
  // The death-age label follows both death-age fields; the later one in each show_model pass sets
  // its final state.
  field_labels_[at(F::age_std)] = {death_label};
  grid->addWidget(age, 1, 1);

  QGroupBox* repro = group(" Reproduction", p);
  auto* pg = new QGridLayout(repro);
  asexual_ = make_radio("RadioButton6", "Asexual", repro);
  sexual_ = make_radio("RadioButton5", "Sexual", repro);
  pg->addWidget(asexual_, 0, 0);
  pg->addWidget(sexual_, 0, 1);
  pg->addWidget(make_label("Mutation Rate:", repro), 1, 0);
  pg->addWidget(make_field(F::mutation, "Edit19", 5, repro), 1, 1);
  grid->addWidget(repro, 2, 0);

  // Inheritance of wealth is never shown; its values still pass from the
  // parameters into these controls and back, and the checks still apply.
  inheritance_group_ = group(" Inheritance of Wealth ", p);
  inheritance_group_->setObjectName("InheritanceGroup");
  auto* ig = new QGridLayout(inheritance_group_);
  ig->addWidget(make_box(B::recognize_rel, "CheckBox2", inheritance_group_), 0, 0,
                1, 2);
  QLabel* dies = make_label("When an agent dies...", inheritance_group_);
  ig->addWidget(dies, 1, 0, 1, 2);
  ig->addWidget(make_field(F::wealth_to_rel, "Edit9", 3, inheritance_group_), 2, 0);
  QLabel* to_rel = make_label("% of its wealth goes to their relatives", inheritance_group_);
  ig->addWidget(to_rel, 2, 1);
  ig->addWidget(make_field(F::wealth_to_socty, "Edit10", 3, inheritance_group_), 3, 0);
  QLabel* to_socty = make_label("% of its wealth goes to the society as a whole", inheritance_group_);
  ig->addWidget(to_socty, 3, 1);
  field_labels_[at(F::wealth_to_rel)] = {dies, to_rel};
  field_labels_[at(F::wealth_to_socty)] = {to_socty};
  grid->addWidget(inheritance_group_, 2, 1);
  // Hidden, it still holds the fields and box that connect_controls and show_model walk.
  inheritance_group_->hide();
}

void OptionsDialog::build_prisoners_dilemma(QWidget* p) {
  auto* grid = new QGridLayout(p);
  grid->addWidget(make_box(B::trust_game, "CheckBox13", p), 0, 0);

  QGroupBox* moves = group(" Agents' movements are: ", p);
  auto* mg = new QVBoxLayout(moves);
  random_moves_ = make_radio("RadioButton7", "Random", moves);
  intentional_ = make_radio("RadioButton8", "Intentional", moves);
  mg->addWidget(random_moves_);
  mg->addWidget(intentional_);
  mg->addWidget(make_box(B::t_best, "CheckBox7", moves));
  mg->addWidget(make_box(B::av_worst, "CheckBox15", moves));
  grid->addWidget(moves, 1, 0);

  QGroupBox* payoffs = group(" Payoffs ", p);
  auto* pg = new QGridLayout(payoffs);
  const struct {
    F f;
    const char* caption;
    const char* name;
  } payoff_fields[] = {{F::DC, "DC:", "Edit13"}, {F::CC, "CC:", "Edit14"}, {F::DD, "DD:", "Edit15"},
                       {F::CD, "CD:", "Edit16"}};
  int row = 0;
  for (const auto& pf : payoff_fields) {
    pg->addWidget(make_label(pf.caption, payoffs), row, 0);
    pg->addWidget(make_field(pf.f, pf.name, 3, payoffs), row, 1);
    ++row;
  }
  grid->addWidget(payoffs, 1, 1);

  QGroupBox* first = group("First Population ", p);
  auto* fg = new QGridLayout(first);
  const struct {
    L l;
    const char* name;
  } traits[] = {{L::bold, "ComboBox3"}, {L::veng, "ComboBox2"}, {L::grat, "ComboBox7"}, {L::remb, "ComboBox4"}};
  row = 0;
  for (const auto& t : traits) {
    fg->addWidget(make_label(label_of(t.l), first), row, 0);
    fg->addWidget(make_list(t.l, t.name, first), row, 1);
    ++row;
  }
  grid->addWidget(first, 2, 0, 1, 2);
}

void OptionsDialog::build_collective_action(QWidget* p) {
  auto* grid = new QGridLayout(p);
  grid->addWidget(make_label("Cost of cooperation:", p), 0, 0);
  grid->addWidget(make_field(F::cost_coop, "Edit7", 2, p), 0, 1);
  grid->addWidget(make_label("Increase in society's wealth:", p), 1, 0);
  grid->addWidget(make_field(F::socty_gain, "Edit21", 2, p), 1, 1);

  QGroupBox* norms = group(" Norms and Metanorms", p);
  auto* ng = new QGridLayout(norms);
  ng->addWidget(make_box(B::norms, "CheckBox8", norms), 0, 0);
  ng->addWidget(make_box(B::metanorms, "CheckBox9", norms), 0, 1);
  QLabel* vision = make_label(label_of(L::v_vr), norms);
  ng->addWidget(vision, 1, 0);
  ng->addWidget(make_list(L::v_vr, "ComboBox14", norms), 1, 1);
  // The vision label is enabled with its list in show_model, since lists have no field_labels_.
  vision_labels_ = {vision};
  QLabel* punished = make_label("Cost of being punished:", norms);
  ng->addWidget(punished, 2, 0);
  ng->addWidget(make_field(F::punishment, "Edit22", 2, norms), 2, 1);
  QLabel* enforcement = make_label("Enforcement cost:", norms);
  ng->addWidget(enforcement, 3, 0);
  ng->addWidget(make_field(F::enf_c, "Edit23", 2, norms), 3, 1);
  field_labels_[at(F::punishment)] = {punished};
  field_labels_[at(F::enf_c)] = {enforcement};
  grid->addWidget(norms, 2, 0, 1, 2);

  QGroupBox* first = group("First Population ", p);
  auto* fg = new QGridLayout(first);
  fg->addWidget(make_label(label_of(L::bold), first), 0, 0);
  // Second copies of the boldness and vengefulness lists; show_model sets both copies to the same
  // position, so either page shows the model's value.
  fg->addWidget(make_list(L::bold, "ComboBox6", first), 0, 1);
  fg->addWidget(make_label(label_of(L::veng), first), 1, 0);
  fg->addWidget(make_list(L::veng, "ComboBox5", first), 1, 1);
  grid->addWidget(first, 3, 0, 1, 2);
  // An empty stretching row keeps the page's content at the top.
  grid->setRowStretch(4, 1);
}

void OptionsDialog::connect_controls() {
  for (int i = 0; i < kOptionsFieldCount; ++i) {
    const auto f = static_cast<F>(i);
    // textEdited fires only on the user's typing, not on show_model's setText, so the model is not
    // fed its own text back.
    connect(fields_[i], &QLineEdit::textEdited, this, [this, f](const QString& t) { field_edited(f, t); });
  }
  for (int i = 0; i < kOptionsBoxCount; ++i) {
    const auto b = static_cast<B>(i);
    // clicked fires on the user's click, not on show_model's setChecked, so there is no loop.
    connect(boxes_[i], &QCheckBox::clicked, this, [this, b](bool on) {
      model_.set_checked(b, on);
      show_model();
    });
  }
  for (int i = 0; i < kOptionsListCount; ++i) {
    const auto l = static_cast<L>(i);
    for (QComboBox* c : lists_[i])
      connect(c, &QComboBox::activated, this, [this, l](int pos) {
        model_.select(l, pos);
        show_model();
      });
  }
  auto radio = [this](QRadioButton* r, auto action) {
    // Each radio runs its model action and then shows the whole model, since one choice can change
    // other controls.
    connect(r, &QRadioButton::clicked, this, [this, action] {
      action();
      show_model();
    });
  };
  radio(torus_, [this] { model_.set_flat(false); });
  radio(flat_, [this] { model_.set_flat(true); });
  radio(ca_only_, [this] { model_.select_games(GameChoice::ca_only); });
  radio(pd_only_, [this] { model_.select_games(GameChoice::pd_only); });
  radio(both_games_, [this] { model_.select_games(GameChoice::both); });
  radio(randomize_, [this] { model_.set_choose_seed(false); });
  radio(choose_, [this] { model_.set_choose_seed(true); });
  radio(asexual_, [this] { model_.set_sexual(false); });
  radio(sexual_, [this] { model_.set_sexual(true); });
  radio(random_moves_, [this] { model_.set_intentional(false); });
  radio(intentional_, [this] { model_.set_intentional(true); });

  auto slider = [this](QScrollBar* s, std::optional<std::string> (OptionsModel::*move)(int)) {
    // valueChanged also fires on show_model's setValue and setRange; the guard keeps those from
    // being taken as moves.
    connect(s, &QScrollBar::valueChanged, this, [this, move](int v) {
      if (showing_model_) return;
      // The focus is passed before the move, as the model decides by it whether to remember the
      // agents count.
      sync_focus();
      // A moved height or width slider can return a message, shown at the model's error field.
      report((model_.*move)(v));
      show_model();
    });
  };
  slider(height_slider_, &OptionsModel::move_height_slider);
  slider(width_slider_, &OptionsModel::move_width_slider);
  connect(agents_slider_, &QScrollBar::valueChanged, this, [this](int v) {
    if (showing_model_) return;
    sync_focus();
    // The agents slider's move returns no message.
    model_.move_agents_slider(v);
    show_model();
  });


  connect(ok_button_, &QPushButton::clicked, this, [this] { ok_button_click(); });
  connect(cancel_button_, &QPushButton::clicked, this, &OptionsDialog::cancel_button_click);
  connect(help_button_, &QPushButton::clicked, this, [this] {
    if (windows_.help) windows_.help->show_topic("options_dialog");
  });
}

// The model remembers an agents count only when the user chose it on the
// agents controls, so it learns where the keyboard focus is before each edit.
void OptionsDialog::sync_focus() {
  const QWidget* now = focusWidget();
  // focusWidget is the dialog's focus child, so the agents field or slider counts only when it
  // holds the focus.
  if (now == field(F::ini_n_agents))
    model_.set_focus(AgentsFocus::agents_field);
  else if (now == agents_slider_)
    model_.set_focus(AgentsFocus::agents_slider);
  else
    model_.set_focus(AgentsFocus::elsewhere);
}

void OptionsDialog::field_edited(OptionsField f, const QString& text) {
  sync_focus();
  const std::optional<std::string> error = model_.set_text(f, text.toStdString());
  // The controls show the model's text before the message appears over them.
  show_model();
  report(error);
}

void OptionsDialog::report(const std::optional<std::string>& error) {
  // The message is anchored at the field the model names as the error's.
  if (error) services_.show_message(this, QString::fromStdString(*error), field(model_.error_field()));
}

void OptionsDialog::show_model() {
  // Set for the whole rewrite, so slider signals from setValue and setRange are ignored.
  showing_model_ = true;
  note_label_->setText(QString::fromStdString(model_.note()));
  // A run in progress keeps its world: the size of the world cannot change
  // under a running population, nor under a saved run waiting to go on.
  const bool size_editable = !sim_.running && !saved_run_waiting(sim_);
  for (int i = 0; i < kOptionsFieldCount; ++i) {
    const auto f = static_cast<F>(i);
    QLineEdit* e = fields_[i];
    const QString t = QString::fromStdString(model_.text(f));
    // Rewriting an unchanged text would move the user's cursor.
    if (e->text() != t) e->setText(t);
    bool enabled = model_.enabled(f);
    // The world's height and width fields need the model's consent and an editable size.
    if (f == F::w_height || f == F::w_width) enabled = enabled && size_editable;
    e->setEnabled(enabled);
    e->setVisible(model_.shown(f));
    for (QWidget* label : field_labels_[i]) {
      // Labels follow the model alone, not the size rule.
      label->setEnabled(model_.enabled(f));
      label->setVisible(model_.shown(f));
    }
  }
  for (int i = 0; i < kOptionsBoxCount; ++i) {
    const auto b = static_cast<B>(i);
    boxes_[i]->setChecked(model_.checked(b));
    boxes_[i]->setEnabled(model_.enabled(b));
  }
  for (int i = 0; i < kOptionsListCount; ++i) {
    const auto l = static_cast<L>(i);
    for (QComboBox* c : lists_[i]) {
      // A position of -1 leaves the list with nothing selected.
      c->setCurrentIndex(model_.position(l));
      c->setEnabled(model_.enabled(l));
    }
  }
  for (QWidget* label : vision_labels_) label->setEnabled(model_.enabled(L::v_vr));
  (model_.flat() ? flat_ : torus_)->setChecked(true);
  switch (model_.games()) {
    case GameChoice::ca_only: ca_only_->setChecked(true); break;
    case GameChoice::pd_only: pd_only_->setChecked(true); break;
    case GameChoice::both: both_games_->setChecked(true); break;
  }
  (model_.choose_seed() ? choose_ : randomize_)->setChecked(true);
  (model_.sexual() ? sexual_ : asexual_)->setChecked(true);
  (model_.intentional() ? intentional_ : random_moves_)->setChecked(true);
  height_slider_->setValue(model_.height_slider());
  width_slider_->setValue(model_.width_slider());
  // The range comes before the value, since setValue clamps: with an old maximum of 100 a new
  // value of 400 would be cut to 100.
  agents_slider_->setRange(0, model_.agents_slider_max());
  agents_slider_->setValue(model_.agents_slider());
  for (QScrollBar* s : {height_slider_, width_slider_}) s->setEnabled(size_editable);
  showing_model_ = false;
}

void OptionsDialog::showEvent(QShowEvent* event) {
  // The dialog can be opened during a run; whether one is in progress
  // decides whether the world's size can be edited.
  show_model();
  QDialog::showEvent(event);
}

OkOutcome OptionsDialog::ok_button_click() {
  // Read before the model's OK, which can change sim_.params.show_world.
  const bool world_was_shown = sim_.params.show_world;
  OkOutcome outcome = model_.ok_button_click(sim_.params, sim_.run, user_decimal_separator());
  show_model();
  // Effects are applied before a failure is shown, so the windows already match what OK applied.
  act_on(outcome.effects);
  // Nothing was drawn while the world view was off: turned on, it shows the
  // world as it is now, as the View menu's World entry does, not the picture
  // of the moment it was turned off.
  if (!world_was_shown && sim_.params.show_world && windows_.world && windows_.world_interaction) {
    // The view is fitted to the current parameters at its current cell size before repainting.
    windows_.world->fit_to(windows_.world->cell_size(), sim_.params);
    windows_.world_interaction->repaint_world();
  }
  if (outcome.failure) show_failure(*outcome.failure);
  return outcome;
}

void OptionsDialog::show_failure(const OkFailure& failure) {
  const QString message = QString::fromStdString(failure.message);
  // Without a field, or with the dialog hidden, the message stands alone with no page to switch
  // to.
  if (!failure.has_field || !isVisible()) {
    services_.show_message(this, message);
    return;
  }
  pages_->setCurrentWidget(page(failure.page));
  QLineEdit* e = field(failure.field);
  services_.show_message(this, message, e);
  // A hidden field cannot take the focus or a selection.
  if (!e->isVisible()) return;
  if (failure.field == F::mutation) {
    e->setFocus();
    e->selectAll();
  } else {
    e->selectAll();
    e->setFocus();
  }
}

void OptionsDialog::act_on(const WindowEffects& fx) {
  // Each window may be absent, so every target is checked before use.
  MainWindow* main = windows_.main;
  if (fx.world_window_shown) {
    if (main) main->set_world_checked(*fx.world_window_shown);
    if (windows_.world) windows_.world->setVisible(*fx.world_window_shown);
  }
  if (fx.texts && main) main->set_titles(*fx.texts);
  if (fx.news_window_shown) {
    if (windows_.news) windows_.news->setVisible(*fx.news_window_shown);
    if (main) main->set_news_checked(*fx.news_window_shown);
  }
  if (fx.history_window_shown) {
    if (windows_.history) windows_.history->setVisible(*fx.history_window_shown);
    if (main) main->set_history_checked(*fx.history_window_shown);
  }
  if (windows_.history && fx.history_cycles_label) windows_.history->set_cycles_label(*fx.history_cycles_label);
  if (windows_.history && fx.history_series_changed) windows_.history->place_series_boxes(sim_.params);
  follow_applied_options(windows_, fx);
  // QDialog::done is called directly, skipping this class's done, so the parameters just applied
  // are not reloaded; a hidden dialog is not closed again.
  if (fx.dialog_closed && isVisible()) QDialog::done(QDialog::Accepted);
  if (fx.clear_world) {
    clear_world(sim_, windows_);
    // The world view is sized only together with a clear.
    if (fx.size_world_view) size_world_view(sim_, windows_);
  }
}

// reject reaches done with Rejected, which reloads the controls from the parameters.
void OptionsDialog::cancel_button_click() { reject(); }

void OptionsDialog::done(int result) {
  // Every close but a successful OK (which has already done so) shows the
  // parameters again, so edits that were not applied are lost.
  if (result != QDialog::Accepted) params_to_controls();
  QDialog::done(result);
}

void OptionsDialog::params_to_controls() {
  // The delay list's position is read before the reload overwrites it.
  const int listed = model_.position(L::delay);
  const std::optional<std::string> error = model_.params_to_controls(sim_.params);
  // With the delay switched off the parameters hold 0; the list returns to the entry it showed, so
  // listed_delay still yields that delay.
  if (delay_switched_off_ && sim_.params.delay == 0 && listed >= 0) model_.select(L::delay, listed);
  show_model();
  report(error);
}

int OptionsDialog::listed_delay() const {
  const std::string shown = model_.entry(L::delay);
  // An empty entry, as with nothing selected, counts as no delay.
  return shown.empty() ? 0 : std::stoi(shown);
}

void OptionsDialog::set_show_world_box(bool on) {
  model_.set_checked(B::show_world, on);
  show_model();
}

void OptionsDialog::set_show_news_box(bool on) {
  model_.set_checked(B::show_news, on);
  show_model();
}

void OptionsDialog::set_show_history_box(bool on) {
  model_.set_checked(B::show_history, on);
  show_model();
}

void OptionsDialog::offer_seed(int32_t seed) {
  // The seed becomes the seed field's text; a message from set_text is not shown.
  model_.set_text(F::seed, std::to_string(seed));
  show_model();
}

void OptionsDialog::set_output_file_labels() {
  // The three output tables' labels take their file texts.
  detailed_label_->setText(kDetailedTableLabel);
  summary_label_->setText(kSummaryLabel);
  one_cycle_label_->setText(kOneCycleLabel);
}

}  // namespace kivra::ui
