/*
 * Implements a stay-on-top help window made of a row of buttons, a search panel that stays hidden
 * until asked for, and a QTextBrowser showing pages from qrc:/help. The constructor registers the
 * pages, builds an in-memory index from every help file and opens the contents. The index holds
 * one entry per keyword from each page's keywords meta tag, sorted case-insensitively, and one
 * entry per page with its title and plain text. Typing in the search field relists matches from
 * both lists; each page shown through show_page passes through present, which ties the window to
 * any open modal dialog.
 */
#include "ui/help_browser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "ui/help_topics.h"

namespace kivra::ui {

namespace {

// Returns the first capture group of `pattern`, with runs of whitespace collapsed, or an empty
// text when nothing matches; case is ignored and '.' also matches line breaks, so a title spread
// over lines is still found.
QString attribute_of(const QString& html, const QString& pattern) {
  const QRegularExpressionMatch m =
      QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption)
          .match(html);
  return m.hasMatch() ? m.captured(1).simplified() : QString();
}

}  // namespace

HelpBrowser::HelpBrowser()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
  // The resources must be registered before build_index reads :/help and before the first page is
  // set.
  load_help_pages();
  setObjectName("HelpBrowser");
  setWindowTitle("Kivra Help");
  resize(700, 540);

  auto* buttons = new QHBoxLayout;
  auto add_button = [&](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* contents = add_button("Contents", "ContentsButton");
  QPushButton* search = add_button("Search", "SearchButton");
  QPushButton* back = add_button("Back", "BackButton");
  QPushButton* forward = add_button("Forward", "ForwardButton");
  QPushButton* how_to = add_button("How to Use Help", "HowToUseHelpButton");
  buttons->addStretch(1);

  // The panel sits in the splitter's left pane and stays hidden until show_search.
  search_panel_ = new QWidget(this);
  auto* panel = new QVBoxLayout(search_panel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(new QLabel("Type a word to look for:", search_panel_));
  search_field_ = new QLineEdit(search_panel_);
  search_field_->setObjectName("SearchField");
  panel->addWidget(search_field_);
  results_ = new QListWidget(search_panel_);
  results_->setObjectName("SearchResults");
  panel->addWidget(results_, 1);
  search_panel_->hide();

  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpText");
  browser_->setOpenLinks(true);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(search_panel_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 480});

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(splitter, 1);

  connect(contents, &QPushButton::clicked, this, &HelpBrowser::show_contents);
  // The Search button opens the panel with whatever the field already holds.
  connect(search, &QPushButton::clicked, this, [this] { show_search(search_field_->text()); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  // The browser's own history decides whether Back and Forward can be pressed.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  connect(how_to, &QPushButton::clicked, this, &HelpBrowser::show_how_to_use_help);
  connect(search_field_, &QLineEdit::textChanged, this, &HelpBrowser::list_matches);
  // Enter in the field opens the first result, which is a keyword's page whenever any keyword
  // matched.
  connect(search_field_, &QLineEdit::returnPressed, this, [this] {
    if (results_->count() > 0) show_page(results_->item(0)->data(Qt::UserRole).toUrl());
  });
  // Each result item carries its page in Qt::UserRole; both activation and a single click open it.
  connect(results_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { show_page(item->data(Qt::UserRole).toUrl()); });
  connect(results_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { show_page(item->data(Qt::UserRole).toUrl()); });

  build_index();
  browser_->setSource(help_contents_url());
}

void HelpBrowser::build_index() {
  // Files are read in name order; only the keyword list is sorted afterwards.
  const QStringList files = QDir(":/help").entryList({"*.html"}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    QFile f(":/help/" + name);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString html = QString::fromUtf8(f.readAll());
    const QUrl page("qrc:/help/" + name);
    // The QTextDocument turns the HTML into plain text, so tags and markup do not match searched
    // words.
    QTextDocument doc;
    doc.setHtml(html);
    const QString title = attribute_of(html, "<title>(.*)</title>");
    // A page entry has no keyword, and a keyword entry below has no text.
    pages_.push_back({QString(), title, page, doc.toPlainText()});
    const QString keywords = attribute_of(html, "<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\"");
    // Keywords are separated by ';': content="norms; punishment" gives two trimmed entries
    // pointing at the same page.
    for (const QString& k : keywords.split(';', Qt::SkipEmptyParts))
      keywords_.push_back({k.trimmed(), title, page, QString()});
  }
  std::sort(keywords_.begin(), keywords_.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return QString::compare(a.keyword, b.keyword, Qt::CaseInsensitive) < 0;
  });
}

void HelpBrowser::list_matches(const QString& text) {
  results_->clear();
  const QString wanted = text.trimmed();
  auto add = [this](const QString& caption, const QUrl& page) {
    auto* item = new QListWidgetItem(caption, results_);
    item->setData(Qt::UserRole, page);
  };
  // The keywords first, then pages that mention the word elsewhere.
  std::vector<QUrl> listed;
  for (const IndexEntry& e : keywords_) {
    // An empty text is contained in every keyword, so an empty search lists all keywords, and the
    // return below skips the page search.
    if (!e.keyword.contains(wanted, Qt::CaseInsensitive)) continue;
    add(e.keyword + "  (" + e.title + ")", e.page);
    listed.push_back(e.page);
  }
  if (wanted.isEmpty()) return;
  for (const IndexEntry& e : pages_) {
    // A page already listed through one of its keywords is not listed again for its title or text.
    if (std::find(listed.begin(), listed.end(), e.page) != listed.end()) continue;
    if (e.title.contains(wanted, Qt::CaseInsensitive) || e.text.contains(wanted, Qt::CaseInsensitive))
      add(e.title, e.page);
  }
}

void HelpBrowser::show_page(const QUrl& page) {
  browser_->setSource(page);
  present();
}

void HelpBrowser::present() {
  // Help asked for from a modal dialog belongs to that dialog: the dialog
  // does not block it, the window manager keeps it above the dialog, and
  // either takes the keyboard when the user clicks it. Help asked for
  // elsewhere belongs to no window.
  QWidget* modal = QApplication::activeModalWidget();
  // Calling winId forces the native window to exist, so windowHandle below is not null.
  winId();  // the help's window exists from here on
  // When the help itself is the active modal widget it gets no owner rather than owning itself.
  QWindow* owner = modal && modal != this ? modal->windowHandle() : nullptr;
  if (windowHandle()->transientParent() != owner) {
    // Whether a window is blocked is settled when it is shown.
    hide();
    windowHandle()->setTransientParent(owner);
  }
  show();
  raise();
  activateWindow();
}

void HelpBrowser::keyPressEvent(QKeyEvent* event) {
  // Only a bare Esc closes the window; Shift+Esc and the like go to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HelpBrowser::show_contents() { show_page(help_contents_url()); }

void HelpBrowser::show_search(const QString& keyword) {
  search_panel_->show();
  search_field_->setText(keyword);
  list_matches(keyword);  // also when the text did not change
  present();
  // The field takes the focus after the window is raised and activated, so typing goes straight to
  // the search.
  search_field_->setFocus();
}

void HelpBrowser::show_how_to_use_help() { show_page(how_to_use_help_url()); }

void HelpBrowser::show_topic(const QString& topic) { show_page(help_topic_url(topic)); }

QUrl HelpBrowser::current_page() const { return browser_->source(); }

// The topic is derived from the page's file name, so a page reached through a link still reports
// its topic.
QString HelpBrowser::current_topic() const { return help_topic_of_page(browser_->source()); }

QString HelpBrowser::current_title() const { return browser_->documentTitle(); }

}  // namespace kivra::ui
