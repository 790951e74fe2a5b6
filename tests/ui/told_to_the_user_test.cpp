// What the program tells its user: every message names what it is about (the
// file, the key and its value, the field, the folder) and what happens now;
// every number the program changes is refused or shown changed, with the
// reason; one moment carries one cycle number everywhere.

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <vector>

#include "desktop_fixture.h"
#include "engine/cycle_driver.h"
#include "ui/saved_runs.h"
#include "ui/world_interaction.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using F = OptionsField;

class ToldToTheUser : public DesktopTest {
 protected:
  // The options dialog open, the field edited as the user types it.
  void type_into(F f, const QString& text) {
    if (!options().isVisible()) QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
    QLineEdit* e = options().field(f);
    if (QWidget* page = page_holding(e)) options().pages()->setCurrentWidget(page);
    e->setFocus();
    e->setText(text);
    emit e->textEdited(text);
  }
  QWidget* page_holding(QWidget* w) {
    for (int i = 0; i < options().pages()->count(); ++i)
      if (options().pages()->widget(i)->isAncestorOf(w)) return options().pages()->widget(i);
    return nullptr;
  }
  void press_ok() { QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton); }
  QString last_message() const { return services_.messages.isEmpty() ? QString() : services_.messages.last(); }
};

// Each case starts the program afresh and does what the user does; the last
// message names all of `says`, and `then` checks what follows.
TEST_F(ToldToTheUser, MessagesNameWhatTheyAreAboutAndWhatHappensNow) {
  const fs::path plain_file = dir_ / "not-a-folder";
  std::ofstream(plain_file) << "a file where the tables' folder should be\n";
  const std::string binary = std::string("[general]\nn_cycles=5") + '\0' + "\x01\x02";
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> says;
    std::function<void()> then;
  } cases[] = {
      {"a value in the settings file that the options refuse",
       [&] {
         write_settings("[general]\nmutation=zzz\n");
         start();
       },
       {settings_path().string(), "general/mutation=zzz", "Please, digit a valid real number.",
        "The default, 0.02, is used instead."},
       [&] {
         // The program starts whole: News and History shown, the rate derived.
         EXPECT_TRUE(desktop().windows().news->isVisible());
         EXPECT_TRUE(desktop().windows().history->isVisible());
         EXPECT_FLOAT_EQ(sim().run.mutation_rate, 0.02f);
         EXPECT_EQ(options().field(F::mutation)->text(), "0.02");
       }},
      {"a payoff in the settings file that fails against another",
       [&] {
         write_settings("[pd]\nCD=4\n");
         start();
       },
       {"pd/CD=4", "The payoff for DD must be bigger than the payoff for CD.", "The default, -3, is used instead."},
       [&] { EXPECT_EQ(sim().params.CD, -3); }},
      {"a trait in the settings file that its list does not offer",
       [&] {
         write_settings("[pd]\ngrat=120\n");
         start();
       },
       {"pd/grat=120", "0 to 100 in steps of 10", "The default, 50, is used instead."},
       [&] { EXPECT_EQ(sim().params.grat, 50); }},
      {"a negative number of cycles in the settings file",
       [&] {
         write_settings("[general]\nn_cycles=-5\n");
         start();
       },
       {"general/n_cycles=-5", "The number of cycles can't be negative (it is -5).", "The default, 1200, is used instead."},
       [&] { EXPECT_EQ(sim().params.n_cycles, 1200); }},
      {"a value the start-up changes",
       [&] {
         write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=90\n");
         start();
       },
       {"general/ini_n_agents is 90", "and 45 once applied", "A world of 10 x 10 cells takes at most 45 agents"},
       [&] { EXPECT_EQ(sim().params.ini_n_agents, 45); }},
      {"letters typed into the Width field",
       [&] {
         write_settings("");
         start();
         type_into(F::w_width, "abc");
       },
       {"'abc' is not a valid integer value for \"Width\"."},
       [&] { EXPECT_EQ(services_.message_fields.last(), options().field(F::w_width)) << "the box keeps clear of it"; }},
      {"a letter in a payoff at OK",
       [&] {
         write_settings("");
         start();
         type_into(F::DC, "x");
         options().pages()->setCurrentWidget(options().page(OptionsPage::general_1));
         press_ok();
       },
       {"'x' is not a valid integer value for \"DC\"."},
       [&] {
         EXPECT_EQ(options().pages()->currentWidget(), options().page(OptionsPage::prisoners_dilemma));
         EXPECT_EQ(services_.message_fields.last(), options().field(F::DC));
         EXPECT_TRUE(options().isVisible());
       }},
      {"Run where the detailed table cannot be written",
       [&] {
         write_settings("[general]\nsave_details=1\nn_cycles=3\ndelay=0\nplay_sound=0\n");
         start();
         // The tables go to the working folder, named in full.
         EXPECT_EQ(QString::fromStdString(sim().output.dir), QDir::currentPath());
         sim().output.dir = plain_file.string();
         QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
       },
       {"The run did not start: " + plain_file.string() + "/kivradet.dat: Not a directory."},
       [&] {
         EXPECT_EQ(last_message().indexOf("/./"), -1);
         EXPECT_FALSE(sim().running);
         EXPECT_EQ(main_window().run_button()->text(), "&Run");
       }},
      {"a settings file that is not text",
       [&] {
         kivra::testing::write_file(settings_path(), binary);
         start();
       },
       {settings_path().string() + " cannot be read: not a text file", "It is kept as " + settings_path().string() + ".bad"},
       [&] {
         EXPECT_EQ(kivra::testing::read_file(settings_path().string() + ".bad"), binary);
         main_window().close();
         EXPECT_NE(settings_text().find("n_cycles=1200"), std::string::npos) << "saved anew in its place";
         EXPECT_EQ(kivra::testing::read_file(settings_path().string() + ".bad"), binary);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop_.reset();
    services_.messages.clear();
    services_.message_fields.clear();
    fs::remove(settings_path());
    c.act();
    ASSERT_FALSE(services_.messages.isEmpty());
    const QString said = services_.messages.join(" | ");
    for (const std::string& part : c.says)
      EXPECT_TRUE(said.contains(QString::fromStdString(part))) << "\"" << said.toStdString() << "\" lacks \"" << part << "\"";
    c.then();
  }
}

// The settings file beside the program cannot be written: the settings live
// in the user's folder, a first start there takes the values of the file
// beside the program, and the user is told once where the settings are.
TEST_F(ToldToTheUser, SettingsThatCannotBeSavedBesideTheProgramAreKeptInTheUsersFolder) {
  const fs::path beside = dir_ / "kivraopt.ini", mine = dir_ / "config" / "kivra" / "kivraopt.ini";
  write_settings("[general]\nn_cycles=777\n");
  SettingsPlace place(mine);
  place.starting_values = beside;
  for (int start_number = 1; start_number <= 2; ++start_number) {
    SCOPED_TRACE(start_number);
    services_.messages.clear();
    desktop_ = std::make_unique<Desktop>(services_, place);
    desktop_->start();
    EXPECT_EQ(sim().params.n_cycles, 777);
    if (start_number == 1) {
      ASSERT_EQ(services_.messages.size(), 1);
      EXPECT_TRUE(services_.messages[0].contains(QString::fromStdString(mine.string())));
      EXPECT_TRUE(services_.messages[0].contains(QString::fromStdString(beside.string())));
    } else {
      EXPECT_TRUE(services_.messages.isEmpty()) << services_.messages.join(" | ").toStdString();
    }
    main_window().close();
    EXPECT_TRUE(services_.messages.size() <= 1) << services_.messages.join(" | ").toStdString();
    EXPECT_NE(kivra::testing::read_file(mine).find("n_cycles=777"), std::string::npos);
  }
  EXPECT_EQ(kivra::testing::read_file(beside), "[Init]\nfirst_time=0\n[general]\nn_cycles=777\n");
}

// A number the program changes while the user edits is shown changed with
// the reason, or refused with the reason; the count of agents the user
// chose survives a world made smaller for a while.
TEST_F(ToldToTheUser, NumbersThatChangeAreShownChangedOrRefusedWithTheReason) {
  write_settings("[general]\nw_width=22\nw_height=22\nini_n_agents=100\n");
  start();
  QLabel* note = options().note_label();
  struct Case {
    const char* what;
    std::function<void()> edit;
    const char* field_shows;  // nullptr: not looked at
    F field;
    const char* note_says;
  } cases[] = {
      {"101 typed into Width", [&] { type_into(F::w_width, "101"); }, "100", F::w_width, "Width: 101 became 100"},
      {"a narrower world", [&] { type_into(F::w_width, "5"); }, "50", F::ini_n_agents,
       "takes at most 50 agents at the start; 100 comes back when it grows"},
      {"a click into Height, then the world wide again",
       [&] {
         QTest::mouseClick(options().field(F::w_height), Qt::LeftButton);
         type_into(F::w_width, "22");
       },
       "100", F::ini_n_agents, "Number of Agents: 100 again"},
      {"300 typed into Number of Agents", [&] { type_into(F::ini_n_agents, "300"); }, "220", F::ini_n_agents,
       "Number of Agents: 300 became 220"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.edit();
    EXPECT_EQ(options().field(c.field)->text(), c.field_shows);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(c.note_says)) << note->text().toStdString();
  }

  // Refused with the reason, the parameters untouched.
  type_into(F::ini_n_agents, "100");
  type_into(F::n_cycles, "-5");
  services_.messages.clear();
  press_ok();
  EXPECT_EQ(services_.messages, QStringList({"The number of cycles can't be negative (it is -5)."}));
  EXPECT_EQ(services_.message_fields.last(), options().field(F::n_cycles));
  EXPECT_TRUE(options().isVisible());
  EXPECT_EQ(sim().params.n_cycles, 1200);
}

// One moment, one cycle number: a run paused in the middle of a cycle has
// completed the cycles News shows, and the names offered for the saved run
// and the picture carry that number. The progress bar fills with the cycles
// completed; the history's axis keeps the length of the run it shows.
TEST_F(ToldToTheUser, RunNumbersAgreeInEveryWindowAndFileName) {
  write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=30\nn_cycles=300\ndelay=0\nplay_sound=0\n");
  start();
  choose_seed(5);
  int paused_at = 0;
  // A press in the world pauses the run after the current turn, in the
  // middle of a cycle; once it stands between two turns, the user saves.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (paused_at > 0 || sim().cycle < 3) return;
    if (!sim().paused) {
      sim().paused = true;
      return;
    }
    if (sim().place != RunPlace::paused_between_turns) return;
    paused_at = sim().cycle;
    const QString news_cycle = desktop().windows().news->cycle_field()->text();
    EXPECT_EQ(news_cycle.toInt(), sim().cycle - 1) << "paused in the middle of a cycle";
    EXPECT_EQ(news_cycle.toInt(), cycles_completed(sim()));
    services_.save_answer.clear();  // the user looks at the name and cancels
    main_window().enable_saved_run_items();
    main_window().save_run_action()->trigger();
    desktop().windows().world_interaction->save_picture_click();
    EXPECT_EQ(services_.save_dialogs.size(), 2);
    if (services_.save_dialogs.size() == 2) {
      EXPECT_EQ(services_.save_dialogs[0].suggested_name, QString("kivra_seed5_cycle%1.checkpoint").arg(news_cycle));
      EXPECT_EQ(services_.save_dialogs[1].suggested_name, QString("world_seed5_cycle%1.png").arg(news_cycle));
    }
    sim().paused = false;
  });
  user.start(5);
  QTimer::singleShot(60000, [&] { sim().stop_requested = true; });  // a last resort
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  ASSERT_GT(paused_at, 0);
  EXPECT_EQ(sim().cycle, 300);
  EXPECT_EQ(main_window().progress_bar()->value(), main_window().progress_bar()->maximum()) << "a whole run fills the bar";

  // Another run length after the run: the chart keeps the axis of its dots
  // until the next run starts.
  QLabel* axis = desktop().windows().history->cycles_label();
  EXPECT_EQ(axis->text(), "600");
  type_into(F::n_cycles, "2000");
  press_ok();
  ASSERT_FALSE(options().isVisible());
  EXPECT_EQ(axis->text(), "600");
  QTimer::singleShot(0, [&] { sim().stop_requested = true; });
  QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
  EXPECT_EQ(axis->text(), "2000");
}

}  // namespace
}  // namespace kivra::ui::testing
