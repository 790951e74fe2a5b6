#include "ui/help_keys.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QVariant>

#include "ui/help_browser.h"
#include "ui/history_form.h"
#include "ui/main_form.h"
#include "ui/news_form.h"
#include "ui/options_form.h"
#include "ui/world_form.h"

namespace kivra::ui {

namespace {

constexpr const char* kHelpContext = "helpContext";

struct NamedTopic {
  const char* name;  // a control's object name, or a group's title
  int context;
};

// The options dialog's controls that carry a topic of their own.
const NamedTopic kControlTopics[] = {
    {"Edit3", 17},        // Number of Agents
    {"ScrollBar3", 17},
    {"CheckBox17", 191},  // Show Boldness x Vengefulness
    {"Edit11", 77},       // % of the available space is occupied
    {"RadioButton5", 103},  // Sexual
    {"Edit19", 103},      // Mutation Rate
    {"CheckBox2", 101},   // Agents can recognize relatives
    {"CheckBox13", 105},  // Trust Game
    {"RadioButton7", 107},  // Random moves
    {"RadioButton8", 108},  // Intentional moves
    {"CheckBox7", 108},
    {"CheckBox15", 108},
    {"CheckBox8", 114},   // Norms
    {"CheckBox9", 115},   // Metanorms
    {"ComboBox14", 116},  // Range of vision of vigilante agent
};

// The groups whose topic covers every control inside them.
const NamedTopic kGroupTopics[] = {
    {" World Dimensions ", 16},
    {" The World is ", 22},
    {" Output Files", 27},
    {" Delay (milliseconds)", 89},
    {" Agents will play: ", 19},
    {" Random Seed ", 21},
    {" Age ", 102},
    {" Inheritance of Wealth ", 119},
    {" Payoffs ", 110},
    {"First Population ", 111},
};

}  // namespace

void set_help_context(QWidget* widget, int context) {
  if (widget) widget->setProperty(kHelpContext, context);
}

int help_context_of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const int context = w->property(kHelpContext).toInt();
    if (context > 0) return context;
  }
  return 0;
}

void assign_help_contexts(Windows& windows) {
  set_help_context(windows.main, 1);
  set_help_context(windows.history, 30);
  set_help_context(windows.news, 11);
  set_help_context(windows.world, 55);
  set_help_context(windows.options, 15);
  if (!windows.options) return;
  for (const NamedTopic& t : kControlTopics)
    for (QWidget* w : windows.options->findChildren<QWidget*>(t.name)) set_help_context(w, t.context);
  for (QGroupBox* g : windows.options->findChildren<QGroupBox*>())
    for (const NamedTopic& t : kGroupTopics)
      if (g->title() == t.name) set_help_context(g, t.context);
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
  const int context = help_context_of(widget);
  if (context > 0)
    windows_.help->show_topic(context);
  else
    windows_.help->show_contents();
  return true;
}

}  // namespace kivra::ui
