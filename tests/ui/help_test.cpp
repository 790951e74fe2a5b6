#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "desktop_fixture.h"
#include "ui/help_browser.h"
#include "ui/help_topics.h"
#include "ui/history_form.h"
#include "ui/news_form.h"

namespace kivra::ui::testing {
namespace {

QString page_text(const QString& resource) {
  QFile f(resource);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString resource_of(const QUrl& url) { return ":" + url.path(); }

// Every help context number that a window or a control of the program carries.
const int kContexts[] = {1,  11, 15, 16,  17,  19,  21,  22,  27,  30,  55,  77,  89,
                         101, 102, 103, 105, 107, 108, 110, 111, 114, 115, 116, 119, 191};

TEST(HelpPages, EveryContextNumberHasItsOwnTopicWithText) {
  load_help_pages();
  QStringList pages;
  for (int context : kContexts) {
    const QUrl url = help_topic_url(context);
    EXPECT_NE(url, help_contents_url()) << context;
    EXPECT_EQ(help_context_of_page(url), context);
    const QString html = page_text(resource_of(url));
    ASSERT_FALSE(html.isEmpty()) << context << " " << url.toString().toStdString();
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_FALSE(doc.metaInformation(QTextDocument::DocumentTitle).isEmpty()) << context;
    EXPECT_GT(doc.toPlainText().simplified().size(), 300) << context;
    pages << url.toString();
  }
  pages.removeDuplicates();
  EXPECT_EQ(pages.size(), static_cast<int>(std::size(kContexts)));
}

TEST(HelpPages, EveryLinkLeadsToAPageThatExists) {
  load_help_pages();
  const QStringList files = QDir(":/help").entryList({"*.html"});
  ASSERT_FALSE(files.isEmpty());
  EXPECT_TRUE(files.contains("contents.html"));
  EXPECT_TRUE(files.contains("how_to_use_help.html"));
  const QRegularExpression href("href=\"([^\"#]*)(#[^\"]*)?\"");
  for (const QString& file : files) {
    const QString html = page_text(":/help/" + file);
    for (auto it = href.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      if (target.isEmpty()) continue;
      EXPECT_TRUE(QFile::exists(":/help/" + target)) << file.toStdString() << " -> " << target.toStdString();
    }
  }
}

class HelpTest : public DesktopTest {
 protected:
  HelpBrowser& help() { return *desktop().windows().help; }
  void press_f1(QWidget* w) { QTest::keyClick(w, Qt::Key_F1); }
};

TEST_F(HelpTest, F1OpensTheTopicOfTheControlOrOfTheWindowAroundIt) {
  start();
  Windows& w = desktop().windows();
  auto control = [&](const char* name) { return options().findChild<QWidget*>(name); };
  struct Case {
    const char* what;
    QWidget* widget;
    int context;
  } cases[] = {
      {"main window", w.main, 1},
      {"Run button", main_form().run_button(), 1},
      {"history window", w.history, 30},
      {"Plot History Again", w.history->see_history_button(), 30},
      {"news window", w.news, 11},
      {"world window", w.world, 55},
      {"options dialog", w.options, 15},
      {"Number of Agents", control("Edit3"), 17},
      {"agents slider", control("ScrollBar3"), 17},
      {"Height (World Dimensions)", control("Edit1"), 16},
      {"Flat (The World is)", control("RadioButton2"), 22},
      {"Show Boldness x Vengefulness", control("CheckBox17"), 191},
      {"Save summary (Output Files)", control("CheckBox14"), 27},
      {"Delay list", control("ComboBox1"), 89},
      {"Prisoner's Dilemma Only (Agents will play)", control("RadioButton10"), 19},
      {"occupied space", control("Edit11"), 77},
      {"Choose (Random Seed)", control("RadioButton4"), 21},
      {"Death Age (Age)", control("Edit6"), 102},
      {"Sexual", control("RadioButton5"), 103},
      {"Mutation Rate", control("Edit19"), 103},
      {"Agents can recognize relatives", control("CheckBox2"), 101},
      {"wealth to relatives (Inheritance)", control("Edit9"), 119},
      {"Trust Game", control("CheckBox13"), 105},
      {"Random", control("RadioButton7"), 107},
      {"Intentional", control("RadioButton8"), 108},
      {"Avoiding the worst neighbor", control("CheckBox15"), 108},
      {"DC (Payoffs)", control("Edit13"), 110},
      {"Gratefulness (First Population)", control("ComboBox7"), 111},
      {"Boldness on the Collective Action page", control("ComboBox6"), 111},
      {"Norms", control("CheckBox8"), 114},
      {"Metanorms", control("CheckBox9"), 115},
      {"Range of vision", control("ComboBox14"), 116},
      {"Cost of cooperation (no topic of its own)", control("Edit7"), 15},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    help().show_contents();
    press_f1(c.widget);
    EXPECT_EQ(help().current_context(), c.context) << c.what;
  }
  EXPECT_TRUE(help().isVisible());
  EXPECT_FALSE(help().current_title().isEmpty());
}

TEST_F(HelpTest, HelpMenuButtonsAndF1InTheHelpWindowOpenTheirPages) {
  start();
  main_form().findChild<QAction*>("ContentsMenu")->trigger();
  EXPECT_EQ(help().current_page(), help_contents_url());
  main_form().findChild<QAction*>("HowToUseHelpMenu")->trigger();
  EXPECT_EQ(help().current_page(), how_to_use_help_url());

  help().show_contents();
  press_f1(help().browser());
  EXPECT_EQ(help().current_page(), how_to_use_help_url());

  QTest::mouseClick(options().findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
  EXPECT_EQ(help().current_context(), 15);
  QTest::mouseClick(desktop().windows().news->help_button(), Qt::LeftButton);
  EXPECT_EQ(help().current_context(), 11);
}

TEST_F(HelpTest, KeywordSearchListsEveryKeywordAndFindsTopicsByWord) {
  start();
  main_form().findChild<QAction*>("SearchHelpMenu")->trigger();
  ASSERT_TRUE(help().search_field()->isVisible());
  EXPECT_TRUE(help().search_field()->text().isEmpty());
  const int all = help().search_results()->count();
  EXPECT_GT(all, 100);

  QTest::keyClicks(help().search_field(), "metanorm");
  ASSERT_GT(help().search_results()->count(), 0);
  EXPECT_LT(help().search_results()->count(), all);
  QTest::keyClick(help().search_field(), Qt::Key_Return);
  EXPECT_EQ(help().current_context(), 115);

  // A word that is no keyword still finds the pages that use it.
  help().search_field()->setText("quicksort");
  EXPECT_EQ(help().search_results()->count(), 0);
  help().search_field()->setText("sucker");
  ASSERT_GT(help().search_results()->count(), 0);
  QTest::keyClick(help().search_field(), Qt::Key_Return);
  EXPECT_EQ(help().current_context(), 110);
}

TEST_F(HelpTest, AboutBoxCreditLineOpensTheDocumentation) {
  start();
  main_form().findChild<QAction*>("AboutMenu")->trigger();
  QWidget* about = desktop().windows().about;
  ASSERT_TRUE(about->isVisible());
  QTest::mouseClick(about->findChild<QLabel*>("CreditLabel"), Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
  EXPECT_TRUE(help().isVisible());
  EXPECT_EQ(help().current_page(), help_contents_url());
  EXPECT_TRUE(services_.urls.isEmpty());
}

}  // namespace
}  // namespace kivra::ui::testing
