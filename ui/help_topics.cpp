#include "ui/help_topics.h"

#include <QFileInfo>

// The pages are compiled into the program's library; a static library needs
// them named once to keep them.
static void load_help_resources() { Q_INIT_RESOURCE(help); }

namespace kivra::ui {

namespace {

const std::vector<HelpTopic> kTopics = {
    {1, "main_window.html"},
    {11, "news_window.html"},
    {15, "options_dialog.html"},
    {16, "world_dimensions.html"},
    {17, "number_of_agents.html"},
    {19, "games_played.html"},
    {21, "random_seed.html"},
    {22, "torus_or_flat.html"},
    {27, "output_files.html"},
    {30, "history_window.html"},
    {55, "world_window.html"},
    {77, "malthusian_correction.html"},
    {89, "delay.html"},
    {101, "recognize_relatives.html"},
    {102, "ages.html"},
    {103, "reproduction.html"},
    {105, "trust_game.html"},
    {107, "random_moves.html"},
    {108, "intentional_moves.html"},
    {110, "payoffs.html"},
    {111, "first_population.html"},
    {114, "norms.html"},
    {115, "metanorms.html"},
    {116, "range_of_vision.html"},
    {119, "inheritance.html"},
    {191, "colour_scheme.html"},
};

QUrl page_url(const char* page) { return QUrl(QString("qrc:/help/") + page); }

}  // namespace

const std::vector<HelpTopic>& help_topics() { return kTopics; }

QUrl help_topic_url(int context) {
  for (const HelpTopic& t : kTopics)
    if (t.context == context) return page_url(t.page);
  return help_contents_url();
}

int help_context_of_page(const QUrl& url) {
  const QString name = QFileInfo(url.path()).fileName();
  for (const HelpTopic& t : kTopics)
    if (name == t.page) return t.context;
  return 0;
}

QUrl help_contents_url() { return page_url("contents.html"); }

QUrl how_to_use_help_url() { return page_url("how_to_use_help.html"); }

void load_help_pages() {
  static const bool loaded = (load_help_resources(), true);
  (void)loaded;
}

}  // namespace kivra::ui
