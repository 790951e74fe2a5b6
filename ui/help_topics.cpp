/*
 * Maps topic names to pages under qrc:/help and back, sending any unknown name to the contents
 * page. kTopics is the one list both directions check, so a page whose base name is not in it has
 * no topic.
 */
#include "ui/help_topics.h"

#include <QFileInfo>

// The pages are compiled into the program's library; a static library needs
// them named once to keep them.
static void load_help_resources() { Q_INIT_RESOURCE(help); }

namespace kivra::ui {

namespace {

const QStringList kTopics = {
    "main_window",       "news_window",    "options_dialog",    "world_dimensions",    "number_of_agents",
    "games_played",      "random_seed",    "torus_or_flat",     "output_files",        "history_window",
    "world_window",      "malthusian_correction", "delay",      "recognize_relatives", "ages",
    "reproduction",      "trust_game",     "random_moves",      "intentional_moves",   "payoffs",
    "first_population",  "norms",          "metanorms",         "range_of_vision",     "inheritance",
    "colour_scheme",
};

QUrl page_url(const QString& page) { return QUrl("qrc:/help/" + page); }

}  // namespace

const QStringList& help_topics() { return kTopics; }

QUrl help_topic_url(const QString& topic) {
  return kTopics.contains(topic) ? page_url(topic + ".html") : help_contents_url();
}

QString help_topic_of_page(const QUrl& url) {
  // completeBaseName drops only the last suffix: qrc:/help/norms.html gives "norms".
  const QString topic = QFileInfo(url.path()).completeBaseName();
  return kTopics.contains(topic) ? topic : QString();
}

QUrl help_contents_url() { return page_url("contents.html"); }

QUrl how_to_use_help_url() { return page_url("how_to_use_help.html"); }

void load_help_pages() {
  // A function-local static is initialised once, so only the first call registers the resources.
  static const bool loaded = (load_help_resources(), true);
  (void)loaded;
}

}  // namespace kivra::ui
