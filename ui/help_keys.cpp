#include "ui/help_keys.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QVariant>

#include "ui/help_browser.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/world_window.h"

namespace kivra::ui {

namespace {

constexpr const char* kHelpTopic = "helpTopic";

struct NamedTopic {
  const char* name;   // a control's object name, or a group's title
  const char* topic;
};

// The options dialog's controls that carry a topic of their own.
const NamedTopic kControlTopics[] = {
    {"Edit3", "number_of_agents"},        // Number of Agents
    {"ScrollBar3", "number_of_agents"},
    {"CheckBox17", "colour_scheme"},  // Show Boldness x Vengefulness
    {"Edit11", "malthusian_correction"},       // % of the available space is occupied
    {"RadioButton5", "reproduction"},  // Sexual
    {"Edit19", "reproduction"},      // Mutation Rate
    {"CheckBox2", "recognize_relatives"},   // Agents can recognize relatives
    {"CheckBox13", "trust_game"},  // Trust Game
    {"RadioButton7", "random_moves"},  // Random moves
    {"RadioButton8", "intentional_moves"},  // Intentional moves
    {"CheckBox7", "intentional_moves"},
    {"CheckBox15", "intentional_moves"},
    {"CheckBox8", "norms"},   // Norms
    {"CheckBox9", "metanorms"},   // Metanorms
    {"ComboBox14", "range_of_vision"},  // Range of vision of vigilante agent
};

// The groups whose topic covers every control inside them.
const NamedTopic kGroupTopics[] = {
    {" World Dimensions ", "world_dimensions"},
    {" The World is ", "torus_or_flat"},
    {" Output Files", "output_files"},
    {" Delay (milliseconds)", "delay"},
    {" Agents will play: ", "games_played"},
    {" Random Seed ", "random_seed"},
    {" Age ", "ages"},
    {" Inheritance of Wealth ", "inheritance"},
    {" Payoffs ", "payoffs"},
    {"First Population ", "first_population"},
};

}  // namespace

void set_help_topic(QWidget* widget, const QString& topic) {
  if (widget) widget->setProperty(kHelpTopic, topic);
}

QString help_topic_of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QString topic = w->property(kHelpTopic).toString();
    if (!topic.isEmpty()) return topic;
  }
  return {};
}

void assign_help_topics(Windows& windows) {
  set_help_topic(windows.main, "main_window");
  set_help_topic(windows.history, "history_window");
  set_help_topic(windows.news, "news_window");
  set_help_topic(windows.world, "world_window");
  set_help_topic(windows.options, "options_dialog");
  if (!windows.options) return;
  for (const NamedTopic& t : kControlTopics)
    for (QWidget* w : windows.options->findChildren<QWidget*>(t.name)) set_help_topic(w, t.topic);
  for (QGroupBox* g : windows.options->findChildren<QGroupBox*>())
    for (const NamedTopic& t : kGroupTopics)
      if (g->title() == t.name) set_help_topic(g, t.topic);
}

HelpKey::HelpKey(Windows& windows) : windows_(windows) { qApp->installEventFilter(this); }

bool HelpKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 || !windows_.help) return false;
  // The help's own window answers F1 with the page on using the help.
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() == windows_.help) {
    windows_.help->show_how_to_use_help();
    return true;
  }
  const QString topic = help_topic_of(widget);
  if (!topic.isEmpty())
    windows_.help->show_topic(topic);
  else
    windows_.help->show_contents();
  return true;
}

}  // namespace kivra::ui
