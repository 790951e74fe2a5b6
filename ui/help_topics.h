#pragma once
// The help topics compiled into the program: one page for every topic that a
// window or a control carries, a contents page, and a page on how to use the
// help. A topic is named after its page: topic "norms" is qrc:/help/norms.html.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kivra::ui {

// Every topic that a window or a control carries.
const QStringList& help_topics();

// The page of a topic; the contents for a name that is no topic.
QUrl help_topic_url(const QString& topic);
// The topic of a page; empty for the contents and the other pages that no
// window or control carries.
QString help_topic_of_page(const QUrl& url);

QUrl help_contents_url();
QUrl how_to_use_help_url();

// Makes the help pages available in the resources; call before reading them.
void load_help_pages();

}  // namespace kivra::ui
