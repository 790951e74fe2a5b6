#pragma once
// The help topics compiled into the program: one page for every help context
// number that a window or a control carries, a contents page, and a page on
// how to use the help. Pages live in the resources under qrc:/help/.

#include <QString>
#include <QUrl>
#include <vector>

namespace kivra::ui {

struct HelpTopic {
  int context;       // the number a window or control carries
  const char* page;  // file name under qrc:/help/
};

// Every numbered topic, by context number.
const std::vector<HelpTopic>& help_topics();

// The page of a context number; the contents for a number without a topic.
QUrl help_topic_url(int context);
// The context number of a page; 0 for a page that has none.
int help_context_of_page(const QUrl& url);

QUrl help_contents_url();
QUrl how_to_use_help_url();

// Makes the help pages available in the resources; call before reading them.
void load_help_pages();

}  // namespace kivra::ui
