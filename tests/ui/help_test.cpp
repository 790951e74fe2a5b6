/*
 * Checks the help pages held under :/help and how the desktop reaches them: every topic has a
 * titled page with text, every link leads to a page that exists, F1 opens the topic of a control
 * or of its window, the Help menu, buttons and keyword search open their pages, and the pages name
 * each command that saves or loads. load_help_pages() is called before pages or topics are read.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include "desktop_fixture.h"
#include "ui/help_browser.h"
#include "ui/help_topics.h"
#include "ui/history_window.h"
#include "ui/news_window.h"

namespace kivra::ui::testing {
namespace {

QString page_text(const QString& resource) {
  QFile f(resource);
  // Gives an empty text when the resource cannot be opened, which the callers treat as a missing
  // page.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A help URL's path with ':' in front is the resource that holds its page.
QString resource_of(const QUrl& url) { return ":" + url.path(); }

TEST(HelpPages, EveryTopicHasAPageWithText) {
  load_help_pages();
  ASSERT_FALSE(help_topics().isEmpty());
  for (const QString& topic : help_topics()) {
    const std::string name = topic.toStdString();
    const QUrl url = help_topic_url(topic);
    // A known topic must have a page of its own, not the contents page that an unknown topic falls
    // back to.
    EXPECT_NE(url, help_contents_url()) << name;
    EXPECT_EQ(help_topic_of_page(url), topic);
    const QString html = page_text(resource_of(url));
    ASSERT_FALSE(html.isEmpty()) << name << " " << url.toString().toStdString();
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_FALSE(doc.metaInformation(QTextDocument::DocumentTitle).isEmpty()) << name;
    // More than 300 characters of plain text, once spaces are squeezed, keep a page from being
    // nearly empty.
    EXPECT_GT(doc.toPlainText().simplified().size(), 300) << name;
  }
  EXPECT_EQ(help_topic_url("no_such_topic"), help_contents_url());
}

TEST(HelpPages, EveryLinkLeadsToAPageThatExists) {
  load_help_pages();
  const QStringList files = QDir(":/help").entryList({"*.html"});
  ASSERT_FALSE(files.isEmpty());
  EXPECT_TRUE(files.contains("contents.html"));
  EXPECT_TRUE(files.contains("how_to_use_help.html"));
  // Captures each href's target up to any '#', so a link to an anchor is checked by its page; a
  // link that is only '#anchor' captures an empty target.
  const QRegularExpression href("href=\"([^\"#]*)(#[^\"]*)?\"");
  for (const QString& file : files) {
    const QString html = page_text(":/help/" + file);
    for (auto it = href.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      if (target.isEmpty()) continue;
      // Targets are looked up under :/help/, so any link outside the help, a web address included,
      // fails here.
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
  // Options controls are found by object name; the ASSERT_NE below stops at a name that no longer
  // matches.
  auto control = [&](const char* name) { return options().findChild<QWidget*>(name); };
  struct Case {
    const char* what;
    QWidget* widget;
    const char* topic;
  } cases[] = {
      {"main window", w.main, "main_window"},
      {"Run button", main_window().run_button(), "main_window"},
      {"history window", w.history, "history_window"},
      {"Plot History Again", w.history->see_history_button(), "history_window"},
      {"news window", w.news, "news_window"},
      {"world window", w.world, "world_window"},
      {"options dialog", w.options, "options_dialog"},
      {"Number of Agents", control("Edit3"), "number_of_agents"},
      {"agents slider", control("ScrollBar3"), "number_of_agents"},
      {"Height (World Dimensions)", control("Edit1"), "world_dimensions"},
      {"Flat (The World is)", control("RadioButton2"), "torus_or_flat"},
      {"Show Boldness x Vengefulness", control("CheckBox17"), "colour_scheme"},
      {"Save summary (Output Files)", control("CheckBox14"), "output_files"},
      {"Delay list", control("ComboBox1"), "delay"},
      {"Prisoner's Dilemma Only (Agents will play)", control("RadioButton10"), "games_played"},
      {"occupied space", control("Edit11"), "malthusian_correction"},
      {"Choose (Random Seed)", control("RadioButton4"), "random_seed"},
      {"Death Age (Age)", control("Edit6"), "ages"},
      {"Sexual", control("RadioButton5"), "reproduction"},
      {"Mutation Rate", control("Edit19"), "reproduction"},
      {"Agents can recognize relatives", control("CheckBox2"), "recognize_relatives"},
      {"wealth to relatives (Inheritance)", control("Edit9"), "inheritance"},
      {"Trust Game", control("CheckBox13"), "trust_game"},
      {"Random", control("RadioButton7"), "random_moves"},
      {"Intentional", control("RadioButton8"), "intentional_moves"},
      {"Avoiding the worst neighbor", control("CheckBox15"), "intentional_moves"},
      {"DC (Payoffs)", control("Edit13"), "payoffs"},
      {"Gratefulness (First Population)", control("ComboBox7"), "first_population"},
      {"Boldness on the Collective Action page", control("ComboBox6"), "first_population"},
      {"Norms", control("CheckBox8"), "norms"},
      {"Metanorms", control("CheckBox9"), "metanorms"},
      {"Range of vision", control("ComboBox14"), "range_of_vision"},
      {"Cost of cooperation (no topic of its own)", control("Edit7"), "options_dialog"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    // Going back to the contents first makes each case's topic come from its own F1 press, not
    // from the case before.
    help().show_contents();
    press_f1(c.widget);
    EXPECT_EQ(help().current_topic(), c.topic) << c.what;
  }
  EXPECT_TRUE(help().isVisible());
  EXPECT_FALSE(help().current_title().isEmpty());
}

TEST_F(HelpTest, HelpMenuButtonsAndF1InTheHelpWindowOpenTheirPages) {
  start();
  // Menu commands are found by object name and triggered without opening the menu.
  main_window().findChild<QAction*>("ContentsMenu")->trigger();
  EXPECT_EQ(help().current_page(), help_contents_url());
  main_window().findChild<QAction*>("HowToUseHelpMenu")->trigger();
  EXPECT_EQ(help().current_page(), how_to_use_help_url());

  help().show_contents();
  // F1 in the help window itself leads to the page on how to use help.
  press_f1(help().browser());
  EXPECT_EQ(help().current_page(), how_to_use_help_url());

  QTest::mouseClick(options().findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
  EXPECT_EQ(help().current_topic(), "options_dialog");
  QTest::mouseClick(desktop().windows().news->help_button(), Qt::LeftButton);
  EXPECT_EQ(help().current_topic(), "news_window");
}

TEST_F(HelpTest, KeywordSearchListsEveryKeywordAndFindsTopicsByWord) {
  start();
  main_window().findChild<QAction*>("SearchHelpMenu")->trigger();
  ASSERT_TRUE(help().search_field()->isVisible());
  EXPECT_TRUE(help().search_field()->text().isEmpty());
  // With the field empty every keyword is listed, so this count bounds the narrowed lists below.
  const int all = help().search_results()->count();
  EXPECT_GT(all, 100);

  QTest::keyClicks(help().search_field(), "metanorm");
  ASSERT_GT(help().search_results()->count(), 0);
  EXPECT_LT(help().search_results()->count(), all);
  // Return opens a topic from the results, here the metanorms page.
  QTest::keyClick(help().search_field(), Qt::Key_Return);
  EXPECT_EQ(help().current_topic(), "metanorms");

  // A word that is no keyword still finds the pages that use it.
  help().search_field()->setText("quicksort");
  EXPECT_EQ(help().search_results()->count(), 0);
  help().search_field()->setText("sucker");
  ASSERT_GT(help().search_results()->count(), 0);
  QTest::keyClick(help().search_field(), Qt::Key_Return);
  EXPECT_EQ(help().current_topic(), "payoffs");
}

TEST_F(HelpTest, AboutBoxCreditLineOpensTheDocumentation) {
  start();
  main_window().findChild<QAction*>("AboutMenu")->trigger();
  QWidget* about = desktop().windows().about;
  ASSERT_TRUE(about->isVisible());
  // The credit line closes the about box and opens the contents in the program's own help window;
  // no web address is opened.
  QTest::mouseClick(about->findChild<QLabel*>("CreditLabel"), Qt::LeftButton);
  EXPECT_FALSE(about->isVisible());
  EXPECT_TRUE(help().isVisible());
  EXPECT_EQ(help().current_page(), help_contents_url());
  EXPECT_TRUE(services_.urls.isEmpty());
}


// The help knows every command of the menus that save and load, and the
// main window's title as the user reads it.
TEST(HelpPages, TellOfEveryCommandThatSavesOrLoadsAndOfTheMainWindowsTitle) {
  load_help_pages();
  QString all;
  for (const QString& file : QDir(":/help").entryList({"*.html"})) {
    QTextDocument doc;
    doc.setHtml(page_text(":/help/" + file));
    // The plain text of all pages is joined with spaces, so a phrase is found whatever page holds
    // it.
    all += doc.toPlainText().simplified() + " ";
  }
  // Spellings are compared exactly: some commands end in the single character … and others in
  // three dots.
  for (const char* command : {"Save Run…", "Continue Saved Run…", "Save Chart as PNG...", "Save Data as CSV...",
                              "Save Picture as PNG..."})
    EXPECT_TRUE(all.contains(QString::fromUtf8(command))) << command;
  EXPECT_TRUE(all.contains(QString::fromUtf8("Kivra — Collective Action and Prisoner's Dilemma")));
  EXPECT_FALSE(all.contains("\"Kivra\" for both"));
}

class SeedOffered : public DesktopTest {};

// The README and the help say: the seed beside the menus can be chosen in
// the options to run the same run again. The Choose field offers it.
TEST_F(SeedOffered, TheChooseFieldOffersTheLastRunsSeed) {
  // A three-cycle run on a 10 by 10 world first gives the main window a seed to show.
  write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=3\ndelay=0\nplay_sound=0\n");
  start();
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_TRUE(main_window().run_seed());
  QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
  options().pages()->setCurrentWidget(options().page(OptionsPage::general_2));
  auto* choose = options().findChild<QRadioButton*>("RadioButton4");
  // Choose is clicked 4 pixels from its left edge, at half its height, which selects it and shows
  // the seed field.
  QTest::mouseClick(choose, Qt::LeftButton, {}, QPoint(4, choose->height() / 2));
  QLineEdit* seed = options().field(OptionsField::seed);
  EXPECT_TRUE(seed->isVisible());
  // The field holds the seed of the run just ended, the same number the seed label beside the
  // menus shows.
  EXPECT_EQ(seed->text(), QString::number(*main_window().run_seed()));
  EXPECT_EQ(main_window().seed_label()->text(), "Seed " + seed->text());
}

}  // namespace
}  // namespace kivra::ui::testing
