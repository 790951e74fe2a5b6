#pragma once
// The program's help: a window that shows the help pages compiled into the
// program, by topic, from the contents, or found by keyword.

#include <QUrl>
#include <QWidget>
#include <vector>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace kivra::ui {

class HelpBrowser : public QWidget {
  Q_OBJECT

 public:
  HelpBrowser();

  // The Help menu's entries.
  void show_contents();
  // The keyword search, with the field holding `keyword` (empty: every keyword listed).
  void show_search(const QString& keyword = {});
  void show_how_to_use_help();
  // The topic of a window or control; the contents for a name that is no topic.
  void show_topic(const QString& topic);

  QUrl current_page() const;
  // The topic of the page shown; empty for the contents and the other pages
  // that no window or control carries.
  QString current_topic() const;
  QString current_title() const;

  QTextBrowser* browser() const { return browser_; }
  QLineEdit* search_field() const { return search_field_; }
  QListWidget* search_results() const { return results_; }

 protected:
  // Esc closes the help, as it closes a dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct IndexEntry {
    QString keyword;
    QString title;
    QUrl page;
    QString text;  // the page's plain text, for words that are no keyword
  };

  void build_index();
  void list_matches(const QString& text);
  void show_page(const QUrl& page);
  void present();

  QTextBrowser* browser_;
  QWidget* search_panel_;
  QLineEdit* search_field_;
  QListWidget* results_;
  std::vector<IndexEntry> keywords_;  // one entry per keyword of each page
  std::vector<IndexEntry> pages_;     // one entry per page
};

}  // namespace kivra::ui
