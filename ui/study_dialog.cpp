/*
 * A modal dialog for editing a study and launching it. build() makes a tree with one row per
 * option key, grouped by options page. show_study() fills every row from a StudyFile, giving each
 * row its base value from the settings source plus the study's set keys. The user ticks rows and
 * types a list (grid design) or a LO..HI range (sampled designs). Each edit calls show_runs(),
 * which runs the quick checks of problem(false) and shows the run count. study() turns the rows
 * back into a StudyFile. Check, Estimate and Run use the thorough problem(true); Estimate times a
 * trial run on its own thread. The flag filling_ mutes the tree's change signal while the dialog
 * edits rows itself.
 */
#include "ui/study_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <thread>

#include "settings/ini_file.h"
#include "study/run_preparation.h"
#include "study/study_estimate.h"
#include "report/measures.h"
#include "report/regime_choices.h"
#include "ui/duration_text.h"
#include "ui/size_text.h"
#include "settings/option_keys.h"
#include "settings/settings_file.h"
#include "study/design.h"
#include "study/key_range.h"
#include "study/replicate_seeds.h"
#include "ui/desktop_services.h"
#include "ui/options_dialog.h"

namespace kivra::ui {

namespace {

// kLabel holds the row's tick, kKey its "SECTION.KEY" name (row_of and range_text_of read it),
// kValues the editable list or range, and kLog the log-scale tick.
enum Column { kLabel = 0, kKey = 1, kValues = 2, kLog = 3 };
// Unticking a row puts this text back, and going back to a grid with no kept text falls back to
// it.
constexpr int kBaseValue = Qt::UserRole;  // the value of the settings the study starts from
// A ticked row's text for the other kind of design (a grid's list while a
// range is shown, and the other way round), so that a change of design and
// back gives the user's text back.
constexpr int kOtherText = Qt::UserRole + 1;

// The size is passed explicitly, so the view need not end in a terminator; s() trims blanks around
// typed text before converting it.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
std::string s(const QString& text) { return text.trimmed().toStdString(); }

// Section and key are both compared without case, so keys from a study file match the dialog's
// rows whatever their case.
bool same_key(const std::string& a_section, const std::string& a_key, const char* section, const char* key) {
  return QString::fromStdString(a_section).compare(section, Qt::CaseInsensitive) == 0 &&
         QString::fromStdString(a_key).compare(key, Qt::CaseInsensitive) == 0;
}

// The range a grid's list spans ("2..12" for "2,6,12"), as a start for the
// range of a sampled design; empty when the list is not of numbers.
QString range_of_list(const std::string& section, const std::string& key, const std::string& list) {
  // A list that does not parse, or has fewer than two values, has no range to offer.
  const study::ReadSweep read = study::read_sweep(section, key, list);
  if (!read.sweep || read.sweep->values.size() < 2) return {};
  const std::vector<std::string>& values = read.sweep->values;
  // Indices are kept, not numbers, so each end keeps the text as typed. For "5,1,9": i=1 makes
  // low=1, i=2 makes high=2, giving "1..9". The comparisons are strict, so on a tie the first
  // index stays.
  std::size_t low = 0, high = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    bool ok = false;
    const double v = QString::fromStdString(values[i]).toDouble(&ok);
    // A single value that is not a number gives no range at all, rather than a range of the
    // others.
    if (!ok) return {};
    if (v < QString::fromStdString(values[low]).toDouble()) low = i;
    if (v > QString::fromStdString(values[high]).toDouble()) high = i;
  }
  return QString::fromStdString(values[low] + ".." + values[high]);
}

// Whether a range of the key may be on a log scale: not a switch's 0..1.
bool may_be_log(const std::string& section, const std::string& key) {
  std::string unused;
  const std::optional<study::SweptKey> k = study::swept_key(section, key, unused);
  // A key swept_key does not know gets no log tick either.
  return k && k->kind != study::KeyKind::switch_key;
}

// The row's log-scale tick, where its key may have one.
void offer_log_scale(QTreeWidgetItem* row, const std::string& section, const std::string& key, bool log) {
  // Where the key may not be log, the kLog cell gets no check state, so no box appears in that
  // column.
  if (may_be_log(section, key)) row->setCheckState(kLog, log ? Qt::Checked : Qt::Unchecked);
}

// The cores a study uses unless told otherwise: all but one, left to the windows.
int default_cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1); }

}  // namespace

// Built empty: the rows carry no values until show_study fills them.
StudyDialog::StudyDialog(DesktopServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(services) {
  setObjectName("StudyDialog");
  setWindowTitle("Study");
  setModal(true);
  build();
}

// The trial thread's work refers to this dialog, so it is stopped and joined before the dialog
// goes; destroying a joinable std::thread would end the program.
StudyDialog::~StudyDialog() { stop_trial(); }

// Does nothing when no trial was started or it was already joined. Otherwise it asks the trial to
// stop, naming this dialog as the source of the request, and waits for the thread.
void StudyDialog::stop_trial() {
  if (!trial_.joinable()) return;
  trial_stop_->request(study::StopKind::stop_with_checkpoint, "the study dialog");
  trial_.join();
}

void StudyDialog::build() {
  name_ = new QLineEdit(this);
  name_->setObjectName("StudyNameEdit");
  settings_label_ = new QLabel(this);
  settings_label_->setObjectName("StudySettingsLabel");
  settings_label_->setWordWrap(true);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName("StudySettingsTree");
  tree_->setColumnCount(4);
  tree_->setHeaderLabels({"Setting (tick to vary)", "Key", "Values", "Log scale"});
  tree_->setRootIsDecorated(true);
  // Editing starts on double click or any key, but only in rows whose flags include
  // ItemIsEditable, which row_ticked adds.
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // Groups appear in this page order, and rows inside a group in the order of option_keys().
  const OptionsPage pages[] = {OptionsPage::general_1, OptionsPage::general_2, OptionsPage::prisoners_dilemma,
                               OptionsPage::collective_action};
  for (OptionsPage page : pages) {
    QTreeWidgetItem* group = nullptr;
    for (const OptionKey& k : option_keys()) {
      if (k.page != page) continue;
      // Groups are made on the first key of the page, so a page without keys gets no group.
      if (!group) {
        group = new QTreeWidgetItem(tree_, {q(page_title(page))});
        // A group can be neither selected nor ticked; only its rows vary.
        group->setFlags(Qt::ItemIsEnabled);
        group->setFirstColumnSpanned(true);
      }
      auto* row = new QTreeWidgetItem(group, {q(k.label), q(k.name()), ""});
      // Not editable until ticked: row_ticked adds ItemIsEditable and show_study adds it for keys
      // the study varies.
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      row->setCheckState(kLabel, Qt::Unchecked);
    }
  }
  tree_->expandAll();
  tree_->header()->setSectionResizeMode(kLabel, QHeaderView::ResizeToContents);
  tree_->header()->setSectionResizeMode(kKey, QHeaderView::ResizeToContents);
  tree_->header()->setSectionResizeMode(kValues, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(kLog, QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  tree_->setMinimumSize(620, 320);
  // itemChanged also fires for the dialog's own edits. filling_ drops those, or row_ticked's own
  // edits would re-enter it. A change in the label column is a tick; any change recounts the runs.
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (filling_) return;
    if (column == kLabel) row_ticked(row);
    show_runs();
  });

  design_ = new QComboBox(this);
  design_->setObjectName("StudyDesignBox");
  // Each item's data is the DesignKind as an int. design() reads it back and show_study finds the
  // item with findData.
  design_->addItem("Grid of the values listed", static_cast<int>(study::DesignKind::grid));
  design_->addItem("Latin hypercube of N points", static_cast<int>(study::DesignKind::latin_hypercube));
  design_->addItem("Sobol sequence, N points", static_cast<int>(study::DesignKind::sobol));
  design_->addItem("Sensitivity, N x (keys + 2) points", static_cast<int>(study::DesignKind::sensitivity));
  design_->setToolTip("A grid runs every combination of the values listed; a sampled design draws its points over "
                      "the range given to each ticked setting");
  sample_size_ = new QSpinBox(this);
  sample_size_->setObjectName("StudySampleSizeBox");
  // Whatever is entered here goes into the design only while a sampled design is chosen; design()
  // ignores it for a grid.
  sample_size_->setRange(1, std::numeric_limits<int>::max());
  sample_size_->setValue(64);
  sample_size_->setPrefix("N = ");
  sample_size_->setToolTip("The sample size N of a sampled design; a power of two balances the Sobol designs");
  common_seeds_ = new QCheckBox("Co&mmon seeds", this);
  common_seeds_->setObjectName("StudyCommonSeedsBox");
  common_seeds_->setToolTip("Replicate r of every point runs with the same seed (the first seed + r), so that the "
                            "points differ by their values, not by their seeds");
  // A change of design may swap each ticked row's list for a range, so it goes through
  // design_chosen rather than straight to show_runs.
  connect(design_, &QComboBox::currentIndexChanged, this, [this] { design_chosen(); });
  connect(sample_size_, &QSpinBox::valueChanged, this, [this] { show_runs(); });
  connect(common_seeds_, &QCheckBox::toggled, this, [this] { show_runs(); });

  replicates_ = new QSpinBox(this);
  replicates_->setObjectName("StudyReplicatesBox");
  // The box's upper limit is kMostReplicates.
  replicates_->setRange(1, study::kMostReplicates);
  until_sure_ = new QCheckBox("Replicates &until sure", this);
  until_sure_->setObjectName("StudyUntilSureBox");
  until_sure_->setToolTip("Each point runs its replicates in rounds of " +
                          QString::number(study::kReplicatesPerRound) +
                          " until the 95 % interval of the outcome is no wider than asked either side, or it has run "
                          "the most replicates given");
  // Each item's data is the bare outcome name, which until_sure() reads and show_study looks up.
  // Its text adds the report's title of the matching measure.
  until_outcome_ = new QComboBox(this);
  until_outcome_->setObjectName("StudyUntilOutcomeBox");
  // The outcomes a study can run until sure of, with the report's titles.
  for (const std::string& outcome : study::until_sure_outcomes())
    until_outcome_->addItem(QString::fromStdString(outcome) + " (" +
                                QString::fromUtf8(batch::measures()[batch::measure_of_outcome(outcome).value()].title) +
                                ")",
                            QString::fromStdString(outcome));
  half_width_ = new QLineEdit("0.05", this);
  half_width_->setObjectName("StudyHalfWidthEdit");
  // Wide enough to show "0.00001", plus a 16-pixel margin.
  half_width_->setMinimumWidth(half_width_->fontMetrics().horizontalAdvance("0.00001") + 16);
  half_width_->setToolTip("The half width of the outcome's 95 % interval that is close enough");
  max_replicates_ = new QSpinBox(this);
  max_replicates_->setObjectName("StudyMaxReplicatesBox");
  max_replicates_->setRange(1, study::kMostReplicates);
  max_replicates_->setValue(50);
  max_replicates_->setToolTip("The most replicates a point runs; it owns that many runs and seeds from the start");
  // These three belong to the until-sure rule; show_runs enables them only while "Replicates until
  // sure" is ticked.
  for (QWidget* w : std::initializer_list<QWidget*>{until_outcome_, half_width_, max_replicates_}) w->setEnabled(false);
  connect(until_sure_, &QCheckBox::toggled, this, [this] { show_runs(); });
  connect(until_outcome_, &QComboBox::currentIndexChanged, this, [this] { show_runs(); });
  connect(half_width_, &QLineEdit::textChanged, this, [this] { show_runs(); });
  connect(max_replicates_, &QSpinBox::valueChanged, this, [this] { show_runs(); });
  first_seed_ = new QSpinBox(this);
  first_seed_->setObjectName("StudySeedBox");
  // -1, its lowest value, shows as the special text and means no first seed: study() turns any
  // negative value into nullopt.
  first_seed_->setRange(-1, static_cast<int>(study::kLargestSeed));
  first_seed_->setSpecialValueText("chosen when the study starts");
  cycles_ = new QSpinBox(this);
  cycles_->setObjectName("StudyCyclesBox");
  // -1 shows as "as the settings say", and study() turns it into no cycle count.
  cycles_->setRange(-1, std::numeric_limits<int>::max());
  cycles_->setSpecialValueText("as the settings say");
  runs_label_ = new QLabel(this);
  runs_label_->setObjectName("StudyRunsLabel");
  folder_ = new QLineEdit(this);
  folder_->setObjectName("StudyFolderEdit");
  auto* browse = new QPushButton("&Browse…", this);
  browse->setObjectName("StudyBrowseButton");
  // Not auto-default, so Enter in a field of the dialog does not press it.
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, [this] {
    // An empty answer means the choice was cancelled, and the folder text stays as it was.
    const QString chosen = services_.folder_name(this, "Folder of the Study", folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
  cores_ = new QSpinBox(this);
  cores_->setObjectName("StudyCoresBox");
  // At least 1 and at most the machine's hardware threads, even when hardware_concurrency()
  // returns 0.
  cores_->setRange(1, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
  cores_->setValue(default_cores());
  // The replicates, the first seed and the cycles can each change the count or a refusal, so each
  // recounts.
  for (QSpinBox* box : {replicates_, first_seed_, cycles_})
    connect(box, &QSpinBox::valueChanged, this, [this] { show_runs(); });

  auto* form = new QFormLayout;
  form->addRow("&Name:", name_);
  form->addRow("Settings:", settings_label_);
  // Two columns: design, replicates, until-sure rule, seed and cycles on the left; folder, cores
  // and run count on the right, which takes the spare width.
  auto* numbers = new QHBoxLayout;
  auto* numbers_form = new QFormLayout;
  auto* design_row = new QHBoxLayout;
  design_row->addWidget(design_, 1);
  design_row->addWidget(sample_size_);
  // The buddy gives the label's mnemonic a field to focus, since the row's field is a layout and
  // not a widget.
  auto* design_label = new QLabel("&Design:", this);
  design_label->setBuddy(design_);
  numbers_form->addRow(design_label, design_row);
  numbers_form->addRow("", common_seeds_);
  numbers_form->addRow("&Replicates:", replicates_);
  numbers_form->addRow("", until_sure_);
  auto* sure_row = new QHBoxLayout;
  sure_row->addWidget(until_outcome_, 1);
  sure_row->addWidget(new QLabel("within ±", this));
  sure_row->addWidget(half_width_);
  sure_row->addWidget(new QLabel("at most", this));
  sure_row->addWidget(max_replicates_);
  auto* sure_label = new QLabel("Sure o&f:", this);
  sure_label->setBuddy(until_outcome_);
  numbers_form->addRow(sure_label, sure_row);
  numbers_form->addRow("First s&eed:", first_seed_);
  numbers_form->addRow("C&ycles:", cycles_);
  auto* where_form = new QFormLayout;
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(browse);
  auto* folder_label = new QLabel("&Folder:", this);
  folder_label->setBuddy(folder_);
  where_form->addRow(folder_label, folder_row);
  where_form->addRow("C&ores to use:", cores_);
  where_form->addRow("Runs:", runs_label_);
  numbers->addLayout(numbers_form);
  numbers->addSpacing(20);
  numbers->addLayout(where_form, 1);

  // The estimate has the dialog's whole width, so that a failed trial's
  // reason fits on its line.
  estimate_label_ = new QLabel(this);
  estimate_label_->setObjectName("StudyEstimateLabel");
  // Selectable so that a trial's failure can be copied.
  estimate_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* estimate_form = new QFormLayout;
  estimate_form->addRow("Estimate:", estimate_label_);

  problem_label_ = new QLabel(this);
  problem_label_->setObjectName("StudyProblemLabel");
  problem_label_->setWordWrap(true);
  problem_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for a long refusal from the start, so the dialog never has to grow.
  problem_label_->setMinimumHeight(3 * problem_label_->fontMetrics().lineSpacing());
  problem_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* check = new QPushButton("&Check", this);
  check->setObjectName("StudyCheckButton");
  auto* save = new QPushButton("&Save Study As…", this);
  save->setObjectName("StudySaveButton");
  auto* run = new QPushButton("R&un Study…", this);
  run->setObjectName("StudyRunButton");
  estimate_ = new QPushButton("Estima&te", this);
  estimate_->setObjectName("StudyEstimateButton");
  estimate_->setToolTip("Time a few cycles of the study's first run on this machine, in a temporary folder, and "
                        "scale them to the study's runs, cycles and cores");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("StudyCloseButton");
  // None of the buttons is auto-default, so Enter while editing a value in the tree presses none
  // of them.
  for (QPushButton* b : {check, estimate_, save, run, close}) b->setAutoDefault(false);
  connect(estimate_, &QPushButton::clicked, this, &StudyDialog::estimate_click);
  connect(check, &QPushButton::clicked, this, &StudyDialog::check_click);
  connect(save, &QPushButton::clicked, this, &StudyDialog::save_as_click);
  connect(run, &QPushButton::clicked, this, &StudyDialog::run_click);
  // Close only rejects; nothing the user changed since the last save is kept by the dialog.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check);
  buttons->addWidget(estimate_);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(run);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(tree_, 1);
  layout->addLayout(numbers);
  layout->addLayout(estimate_form);
  layout->addWidget(problem_label_);
  layout->addLayout(buttons);
}

// Walks every group's rows and compares the Key column without case. It returns nullptr for a key
// the tree does not list, which callers use to keep such keys in the study untouched.
QTreeWidgetItem* StudyDialog::row_of(const QString& key) const {
  for (int g = 0; g < tree_->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = tree_->topLevelItem(g);
    for (int r = 0; r < group->childCount(); ++r)
      if (group->child(r)->text(kKey).compare(key, Qt::CaseInsensitive) == 0) return group->child(r);
  }
  return nullptr;
}

// The settings come from one source, tried in this order: the study's settings file (its path
// resolved by settings_path from the study and its file name), then the settings kept in the
// study, then the options as they were when show_study was called. Callers add the study's set
// keys on top.
void StudyDialog::load_settings(IniFile& ini) const {
  if (shown_.settings_file) {
    ini.load(study::settings_path(shown_, file_.toStdString()));
  } else if (shown_.embedded_settings) {
    for (const study::StudySetting& k : *shown_.embedded_settings) ini.set_value(k.section, k.key, k.value);
  } else {
    for (const SettingValue& v : setting_values(current_)) ini.set_value(v.section, v.key, v.value);
  }
}

// Keeps the study, its file name and the current options for later calls (load_settings, study(),
// run_setup), then rebuilds every widget from them.
void StudyDialog::show_study(const study::StudyFile& study, const QString& file, const TSimParams& current) {
  shown_ = study;
  file_ = file;
  current_ = current;
  // Held for the whole fill, so none of the edits below reaches row_ticked or show_runs; a single
  // show_runs runs at the end.
  filling_ = true;
  name_->setText(QString::fromStdString(study.name));
  // The label names the source in the same order load_settings picks it.
  if (study.settings_file)
    settings_label_->setText(QString::fromStdString(study::settings_path(study, file.toStdString()).string()));
  else if (study.embedded_settings)
    settings_label_->setText("kept in the study (the options as they were when it was made)");
  else
    settings_label_->setText("the options as they are now (kivraopt.ini)");

  // The values of the settings the runs start from, with the study's set keys.
  IniFile ini;
  load_settings(ini);
  for (const study::StudySetting& k : study.sets) ini.set_value(k.section, k.key, k.value);
  // Reading the merged settings into a TSimParams and writing them back gives each row its base
  // value in the form setting_values writes it, with defaults for keys no source sets.
  TSimParams base;
  read_settings(ini, base);
  const std::vector<SettingValue> values = setting_values(base);
  for (const OptionKey& k : option_keys()) {
    QTreeWidgetItem* row = row_of(q(k.name()));
    QString value;
    // The last match wins; a key with no value gets an empty base.
    for (const SettingValue& v : values)
      if (same_key(v.section, v.key, k.section, k.key)) value = QString::fromStdString(v.value);
    // Every row is reset (unticked, not editable, no kept text, no log box), so nothing from a
    // study shown before remains.
    row->setData(kValues, kBaseValue, value);
    row->setText(kValues, value);
    row->setCheckState(kLabel, Qt::Unchecked);
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
    row->setData(kValues, kOtherText, QVariant());
    row->setData(kLog, Qt::CheckStateRole, QVariant());
  }
  // A kind the box does not offer gives findData -1, which falls to index 0, the grid.
  design_->setCurrentIndex(std::max(0, design_->findData(static_cast<int>(study.design.kind))));
  // A grid's N is not shown. A sampled N is clamped to the spin box's int range.
  if (study.design.kind != study::DesignKind::grid)
    sample_size_->setValue(static_cast<int>(std::min<std::size_t>(study.design.n, std::numeric_limits<int>::max())));
  // Records what kind of text the rows now hold, so design_chosen swaps texts only when grid and
  // sampled trade places.
  shown_sampled_ = sampled();
  sample_size_->setEnabled(shown_sampled_);
  tree_->headerItem()->setText(kValues, shown_sampled_ ? "Range (LO..HI)" : "Values");
  common_seeds_->setChecked(study.common_seeds);
  for (const study::StudyRange& r : study.ranges) {
    QTreeWidgetItem* row = row_of(QString::fromStdString(r.range.key.name()));
    if (!row) continue;  // a key the dialog does not list stays in the study as it is
    // "SECTION.KEY=log:LO..HI": the range after the key, the scale in its tick.
    std::string text = study::range_text(r.range);
    // The text after '=', without any "log:" prefix, goes in the Values column: "S.K=log:1..100"
    // shows "1..100" with the log box ticked.
    text = text.substr(text.find('=') + 1);
    if (text.rfind("log:", 0) == 0) text = text.substr(4);
    row->setCheckState(kLabel, Qt::Checked);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setText(kValues, QString::fromStdString(text));
    offer_log_scale(row, r.range.key.section, r.range.key.key, r.range.scale == study::RangeScale::log);
  }
  for (const study::StudySweep& w : study.sweeps) {
    QTreeWidgetItem* row = row_of(QString::fromStdString(w.section + "." + w.key));
    if (!row) continue;  // a key the dialog does not list stays in the study as it is
    std::string text;
    // A stepped sweep shows as "FROM..TO step STEP"; a list joins its values with commas, as in
    // "2,6,12".
    if (w.steps) {
      text = w.steps->from + ".." + w.steps->to + " step " + w.steps->step;
    } else {
      for (const std::string& v : w.values) text += (text.empty() ? "" : ",") + v;
    }
    row->setCheckState(kLabel, Qt::Checked);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setText(kValues, QString::fromStdString(text));
  }
  replicates_->setValue(study.replicates);
  until_sure_->setChecked(study.until_sure.has_value());
  if (study.until_sure) {
    // The study file takes no outcome that the list does not offer.
    until_outcome_->setCurrentIndex(
        until_outcome_->findData(QString::fromStdString(study.until_sure->outcome), Qt::UserRole));
    // until_ci_text writes the rule in the OUTCOME=WIDTH form that until_sure() reads back; the
    // part after '=' is the half width.
    const std::string ci = study::until_ci_text(*study.until_sure);
    half_width_->setText(QString::fromStdString(ci.substr(ci.find('=') + 1)));
    max_replicates_->setValue(study.until_sure->max_replicates);
  }
  // A study with no first seed or no cycle count shows -1, the boxes' special text.
  first_seed_->setValue(study.first_seed ? static_cast<int>(*study.first_seed) : -1);
  cycles_->setValue(study.cycles ? *study.cycles : -1);
  const QString base_name = file.isEmpty() ? "study" : QFileInfo(file).completeBaseName();
  // The folder is suggested in the current directory, named after the study file without its last
  // suffix ("runs.kivrastudy" gives "runs"), or "study" while the study has no file.
  folder_->setText(QDir::current().filePath(base_name));
  filling_ = false;
  show_runs();
}

// Called when the label column of a row changes. A tick makes the values editable, offers an
// unticked log box under a sampled design, and moves to the Values cell. Unticking puts back the
// base value and drops the kept text and the log box.
void StudyDialog::row_ticked(QTreeWidgetItem* row) {
  // These edits emit itemChanged again; filling_ stops that from re-entering here. The calling
  // slot runs show_runs afterwards.
  filling_ = true;
  if (row->checkState(kLabel) == Qt::Checked) {
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    if (sampled()) {
      const std::string key = s(row->text(kKey));
      // The Key column holds "SECTION.KEY", split at its first dot.
      offer_log_scale(row, key.substr(0, key.find('.')), key.substr(key.find('.') + 1), false);
    }
    tree_->setCurrentItem(row, kValues);
  } else {
    row->setFlags(row->flags() & ~Qt::ItemIsEditable);
    row->setText(kValues, row->data(kValues, kBaseValue).toString());
    row->setData(kValues, kOtherText, QVariant());
    row->setData(kLog, Qt::CheckStateRole, QVariant());
  }
  filling_ = false;
}

bool StudyDialog::sampled() const { return design().kind != study::DesignKind::grid; }

// N is set only for a sampled design; a grid keeps Design's default.
study::Design StudyDialog::design() const {
  study::Design d;
  d.kind = static_cast<study::DesignKind>(design_->currentData().toInt());
  if (d.kind != study::DesignKind::grid) d.n = static_cast<std::size_t>(sample_size_->value());
  return d;
}

// The sample size and the column heading follow the design. Rows are swapped only between a grid
// and a sampled design; going from one sampled design to another keeps the ranges.
void StudyDialog::design_chosen() {
  const bool now_sampled = sampled();
  sample_size_->setEnabled(now_sampled);
  tree_->headerItem()->setText(kValues, now_sampled ? "Range (LO..HI)" : "Values");
  if (now_sampled != shown_sampled_) {
    // Each ticked row swaps its list for its range, or the other way round.
    filling_ = true;
    for (const OptionKey& k : option_keys()) {
      QTreeWidgetItem* row = row_of(q(k.name()));
      if (row->checkState(kLabel) != Qt::Checked) continue;
      // From a grid with "2,6,12" to a sampled design: nothing is kept yet, so range_of_list gives
      // "2..12" and "2,6,12" is kept. Going back shows "2,6,12" again and keeps "2..12". A list
      // that is not numeric leaves an empty range. A grid with nothing kept gets the base value.
      QString other = row->data(kValues, kOtherText).toString();
      if (other.isEmpty() && now_sampled) other = range_of_list(k.section, k.key, s(row->text(kValues)));
      if (other.isEmpty() && !now_sampled) other = row->data(kValues, kBaseValue).toString();
      row->setData(kValues, kOtherText, row->text(kValues));
      row->setText(kValues, other);
      if (now_sampled)
        offer_log_scale(row, k.section, k.key, false);
      else
        row->setData(kLog, Qt::CheckStateRole, QVariant());
    }
    shown_sampled_ = now_sampled;
    filling_ = false;
  }
  show_runs();
}

// Starts from the study as shown, so everything the dialog does not edit (sets, settings source
// and so on) carries over; then it rebuilds sweeps, ranges, seeds and replicates from the widgets.
study::StudyFile StudyDialog::study() const {
  study::StudyFile st = shown_;
  st.name = s(name_->text());
  // The sweeps keep their order, which numbers the runs: a key the dialog
  // lists takes its row's values (or goes when its box is cleared), a key it
  // does not list stays, and keys newly ticked follow in the dialog's order.
  const auto ticked_sweep = [this](const QTreeWidgetItem* row, const std::string& section, const std::string& key) {
    study::ReadSweep read = study::read_sweep(section, key, s(row->text(kValues)));
    return read.sweep;
  };
  std::vector<study::StudySweep> sweeps;
  // A row that does not parse is left out here; problem() reports it before anything is saved,
  // estimated or run.
  for (const study::StudySweep& w : shown_.sweeps) {
    const QTreeWidgetItem* row = row_of(QString::fromStdString(w.section + "." + w.key));
    if (!row) {
      sweeps.push_back(w);
    } else if (row->checkState(kLabel) == Qt::Checked) {
      if (auto read = ticked_sweep(row, w.section, w.key)) sweeps.push_back(std::move(*read));
    }
  }
  // Ticked keys the study did not vary yet are appended in option_keys() order.
  for (const OptionKey& k : option_keys()) {
    const QTreeWidgetItem* row = row_of(q(k.name()));
    if (row->checkState(kLabel) != Qt::Checked) continue;
    const bool listed = std::any_of(shown_.sweeps.begin(), shown_.sweeps.end(), [&](const study::StudySweep& w) {
      return same_key(w.section, w.key, k.section, k.key);
    });
    if (!listed)
      if (auto read = ticked_sweep(row, k.section, k.key)) sweeps.push_back(std::move(*read));
  }
  st.sweeps = std::move(sweeps);
  st.design = design();
  st.common_seeds = common_seeds_->isChecked();
  // A sampled design draws over ranges and lists no values; a grid the other
  // way round. The ranges keep their order as the sweeps do.
  std::vector<study::StudyRange> ranges;
  // Under a grid, ranges stays empty, so every range goes, including those of keys the dialog does
  // not list; under a sampled design every sweep goes.
  if (sampled()) {
    st.sweeps.clear();
    const auto ticked_range = [this](const QTreeWidgetItem* row) -> std::optional<study::StudyRange> {
      const study::ParsedRange read = study::parse_key_range(range_text_of(row));
      if (!read.range) return std::nullopt;
      return study::StudyRange{*read.range, 0};
    };
    for (const study::StudyRange& r : shown_.ranges) {
      const QTreeWidgetItem* row = row_of(QString::fromStdString(r.range.key.name()));
      if (!row) {
        ranges.push_back(r);
      } else if (row->checkState(kLabel) == Qt::Checked) {
        if (auto read = ticked_range(row)) ranges.push_back(std::move(*read));
      }
    }
    for (const OptionKey& k : option_keys()) {
      const QTreeWidgetItem* row = row_of(q(k.name()));
      if (row->checkState(kLabel) != Qt::Checked) continue;
      const bool listed = std::any_of(shown_.ranges.begin(), shown_.ranges.end(), [&](const study::StudyRange& r) {
        return same_key(r.range.key.section, r.range.key.key, k.section, k.key);
      });
      if (!listed)
        if (auto read = ticked_range(row)) ranges.push_back(std::move(*read));
    }
  }
  st.ranges = std::move(ranges);
  // A key set and varied would be given twice: the sweep or range wins.
  std::erase_if(st.sets, [&](const study::StudySetting& set) {
    return std::any_of(st.sweeps.begin(), st.sweeps.end(),
                       [&](const study::StudySweep& w) {
                         return same_key(set.section, set.key, w.section.c_str(), w.key.c_str());
                       }) ||
           std::any_of(st.ranges.begin(), st.ranges.end(), [&](const study::StudyRange& r) {
             return same_key(set.section, set.key, r.range.key.section.c_str(), r.range.key.key.c_str());
           });
  });
  // Replicates until sure take the place of replicates.
  st.until_sure = until_sure();
  // Under the until-sure rule the replicates are written as 1; the rule's most replicates decides.
  st.replicates = until_sure_->isChecked() ? 1 : replicates_->value();
  // Negative values are the boxes' special texts and mean "not given".
  st.first_seed = first_seed_->value() < 0 ? std::nullopt : std::optional<uint32_t>(first_seed_->value());
  st.cycles = cycles_->value() < 0 ? std::nullopt : std::optional<int32_t>(cycles_->value());
  return st;
}

// Returns nullopt both when the box is unticked (the refusal is left empty) and when the rule does
// not read (the refusal holds why). The rule is built by the same readers that read a study file's
// text, from "OUTCOME=WIDTH" and the most replicates as a number.
std::optional<study::UntilSure> StudyDialog::until_sure(std::string* refusal) const {
  if (!until_sure_->isChecked()) return std::nullopt;
  study::UntilSure rule;
  std::string why = study::read_until_ci(
      s(until_outcome_->currentData().toString() + "=" + half_width_->text().trimmed()), rule);
  if (why.empty()) why = study::read_max_replicates(std::to_string(max_replicates_->value()), rule);
  if (refusal) *refusal = why;
  if (!why.empty()) return std::nullopt;
  return rule;
}

QString StudyDialog::runs_text(const study::StudyFile& st) const {
  // Under the until-sure rule the count is a ceiling, so it reads "at most N".
  return (st.until_sure ? "at most " : "") + QString::number(st.runs());
}

// Builds the text parse_key_range reads: key "A.B", log ticked and values " 1..100 " give
// "A.B=log:1..100".
std::string StudyDialog::range_text_of(const QTreeWidgetItem* row) const {
  return QString(row->text(kKey) + "=" + (row->checkState(kLog) == Qt::Checked ? "log:" : "") +
                 row->text(kValues).trimmed())
      .toStdString();
}

// Returns the first refusal, or empty. Ticked rows are checked in option_keys() order, then the
// until-sure rule. Once the study is built come the design, the presence of ranges, the run limit
// and the seeds. Only when thorough are the settings loaded to check values and combinations,
// which show_runs skips on each edit.
QString StudyDialog::problem(bool thorough) const {
  const bool ranges = sampled();
  bool any_ticked = false;
  for (const OptionKey& k : option_keys()) {
    const QTreeWidgetItem* row = row_of(q(k.name()));
    if (row->checkState(kLabel) != Qt::Checked) continue;
    any_ticked = true;
    const std::string refusal = ranges ? study::parse_key_range(range_text_of(row)).refusal
                                       : study::read_sweep(k.section, k.key, s(row->text(kValues))).refusal;
    if (!refusal.empty()) return q(k.label) + " (" + q(k.name()) + "): " + QString::fromStdString(refusal);
  }
  // why tells an invalid rule apart from an unticked box, since both give nullopt.
  if (std::string why; !until_sure(&why) && !why.empty())
    return "Replicates until sure: " + QString::fromStdString(why);
  const study::StudyFile st = study();
  if (ranges) {
    if (const study::ParsedDesign d = study::parse_design(study::design_text(st.design)); !d.design)
      return "Design: " + QString::fromStdString(d.refusal);
    // Ranges of keys the dialog does not list count too, so such a study passes with no row
    // ticked.
    if (!any_ticked && st.ranges.empty())
      return "A sampled design draws its points over ranges: tick the settings to vary and give each its range "
             "LO..HI.";
  }
  if (st.runs() > study::kMostSweptValues)
    return "The values times the replicates make more than " + QString::number(study::kMostSweptValues) + " runs.";
  // seed_beyond_range reports the last seed when the runs' seeds would pass kLargestSeed; the
  // message names it.
  if (st.first_seed)
    if (const auto last =
            study::seed_beyond_range({*st.first_seed, st.block(), st.common_seeds}, st.runs() / st.block()))
      return "The last run would take the seed " + QString::number(*last) + ", above " +
             QString::number(study::kLargestSeed) + ": choose a smaller first seed.";
  if (!thorough) return {};
  const char separator = user_decimal_separator();
  {
    IniFile ini;
    load_settings(ini);
    if (auto why = study::study_values_refusal(st, ini, separator, "The study")) return QString::fromStdString(*why);
  }
  IniFile ini;
  load_settings(ini);
  if (auto why = study::combinations_refusal(st, ini, separator))
    return "No run could start with " + QString::fromStdString(*why);
  return {};
}

void StudyDialog::show_runs() {
  // Skipped while rows are being filled; the filler calls it once at the end.
  if (filling_) return;
  const QString why = problem(false);
  // Any problem shows "—" instead of a count; the problem's text goes below.
  runs_label_->setText(why.isEmpty() ? runs_text(study()) : "—");
  // Until sure, the rule decides the replicates; the box is not used.
  replicates_->setEnabled(!until_sure_->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{until_outcome_, half_width_, max_replicates_})
    w->setEnabled(until_sure_->isChecked());
  // An estimate of the study as it was is no estimate of this one.
  if (!estimating()) estimate_label_->clear();
  // The bytes of an earlier estimate are dropped even while a trial runs, since they no longer
  // describe the study.
  estimated_bytes_.reset();
  problem_label_->setText(why);
}

QString StudyDialog::folder() const { return folder_->text().trimmed(); }

// Builds what the run needs: the study as edited, its settings source, the folder, the cores and
// the user's decimal separator.
study::StudyRunSetup StudyDialog::run_setup() const {
  const study::StudyFile st = study();
  study::RunnableStudy runnable = study::runnable_study(st, file_.toStdString());
  // With neither a settings file nor kept settings, the options as show_study received them are
  // written into the study, labelled "the options", so its runs start from them.
  if (!runnable.settings_file && !runnable.study.embedded_settings) {
    std::vector<study::StudySetting> now;
    for (const SettingValue& v : setting_values(current_)) now.push_back({v.section, v.key, v.value});
    runnable.study.embedded_settings = study::EmbeddedSettings{study::embedded_settings_text(now), "the options"};
  }
  study::StudyRunSetup setup;
  setup.study = std::move(runnable.study);
  setup.settings = study::settings_source(runnable.settings_file, {});
  setup.out = folder().toStdString();
  setup.jobs = cores();
  setup.decimal_separator = user_decimal_separator();
  return setup;
}

void StudyDialog::estimate_click() {
  // One trial at a time: clicks while one runs are ignored.
  if (estimating()) return;
  if (const QString why = problem(true); !why.isEmpty()) {
    problem_label_->setText(why);
    return;
  }
  // An earlier trial's thread must be joined before trial_ is reassigned (assigning over a
  // joinable thread ends the program), and before trial_stop_ is replaced, since that thread holds
  // a raw pointer to the old request.
  stop_trial();  // the thread of an earlier trial, ended
  const study::StudyRunSetup setup = run_setup();
  const std::size_t runs = study().runs();
  // Until sure, the study runs at most its M replicates a point.
  const QString at_most = study().until_sure ? "at most " : "";
  // At least one core and never more than runs: 8 cores for 3 runs time as 3; 0 runs counts as 1.
  const int cores = std::min<int>(this->cores(), static_cast<int>(std::max<std::size_t>(1, runs)));
  estimate_label_->setText("timing a trial run…");
  estimated_bytes_.reset();
  // Enabled again only when the trial's result arrives.
  estimate_->setEnabled(false);
  trial_stop_ = std::make_unique<study::StopRequest>();
  trial_ended_ = false;
  // The trial runs on a thread of its own; its result comes back to this
  // dialog as a queued call, which is dropped if the dialog is gone.
  trial_ = std::thread([this, setup, runs, at_most, cores, stop = trial_stop_.get()] {
    const study::StudyTrial trial = study::trial_study(setup, *stop);
    const int32_t cycles = study::study_cycles(setup);
    QMetaObject::invokeMethod(this, [this, trial, runs, at_most, cycles, cores] {
      trial_ended_ = true;
      estimate_->setEnabled(true);
      if (!trial.failure.empty()) {
        estimate_label_->setText("none: the trial run failed: " + QString::fromStdString(trial.failure));
      } else {
        // The trial's timing is scaled to the study's runs, cycles and cores.
        const study::StudyEstimate e = study::estimate_study(trial, runs, cycles, cores);
        // duration_text takes milliseconds; anything below one second reads "under 1 s".
        const QString time = e.seconds < 1 ? "under 1 s" : "about " + duration_text(static_cast<qint64>(e.seconds * 1000));
        estimate_label_->setText(time + " for " + at_most +
                                 QString::number(runs) + (runs == 1 ? " run" : " runs") + " on " +
                                 QString::number(cores) + (cores == 1 ? " core" : " cores") + ", about " +
                                 megabytes_text(e.bytes));
        // Kept until the next show_runs or estimate drops it.
        estimated_bytes_ = e.bytes;
      }
      // Emitted after a failed trial as well as after a successful one.
      emit estimated();
    }, Qt::QueuedConnection);
  });
}
int StudyDialog::cores() const { return cores_->value(); }

void StudyDialog::check_click() {
  // The thorough check, with the run count when every run can start.
  const QString why = problem(true);
  problem_label_->setText(why.isEmpty() ? "Every run of the study can start: " + runs_text(study()) + " runs."
                                        : why);
}

// Only the quick checks guard saving, so a study whose settings would refuse its runs can still be
// saved.
bool StudyDialog::save_as_click() {
  if (const QString why = problem(false); !why.isEmpty()) {
    problem_label_->setText(why);
    return false;
  }
  // The study's own file name when it has one; otherwise the study's name plus the extension, or
  // "study" plus it when the name is blank.
  const QString suggested = file_.isEmpty() ? (name_->text().trimmed().isEmpty() ? "study" : name_->text().trimmed()) +
                                                  QString(study::kStudyFileExtension)
                                            : QFileInfo(file_).fileName();
  QString path = services_.save_file_name(this, "Save Study As", suggested, "Kivra studies (*.kivrastudy)");
  if (path.isEmpty()) return false;
  // The extension is added when the chosen path lacks it, so "runs" is saved as "runs" plus
  // kStudyFileExtension.
  if (!path.endsWith(study::kStudyFileExtension)) path += study::kStudyFileExtension;
  study::StudyFile st = study();
  // A settings file named relative to the study stays the same file from the new place.
  if (st.settings_file)
    st.settings_file = std::filesystem::absolute(study::settings_path(st, file_.toStdString())).string();
  if (const std::string why = replace_file(path.toStdString(), study::study_text(st)); !why.empty()) {
    services_.show_message(this, "The study could not be saved: " + QString::fromStdString(why));
    return false;
  }
  // From now on the saved study is the one shown: study() builds on it, and the next save suggests
  // its file.
  shown_ = st;
  file_ = path;
  problem_label_->setText("Saved as " + path + ".");
  return true;
}

void StudyDialog::run_click() {
  QString why = problem(true);
  // The folder is checked only after the study passes, and is required since the runs and the
  // report are written there.
  if (why.isEmpty() && folder().isEmpty()) why = "Give the study's folder: its runs and report go there.";
  if (!why.isEmpty()) {
    problem_label_->setText(why);
    return;
  }
  problem_label_->setText("Every run of the study can start: " + runs_text(study()) + " runs.");
  // The modal dialog is closed before run_requested is emitted.
  accept();
  emit run_requested();
}

}  // namespace kivra::ui
