// The report written from the study window: the windows go on while it is
// written (by the program started again without windows), and the page and
// its CSV files are those kivra-batch --report writes of the folder.

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "ui/study_menu.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::tree_of;
using kivra::testing::write_file;

constexpr const char* kStudy =
    "[study]\nname = Reported\nreplicates = 2\nfirst_seed = 3\ncycles = 60\n"
    "[sweep]\nca.metanorms = 0,1\n"
    "[settings]\ngeneral.w_width = 12\ngeneral.w_height = 12\ngeneral.ini_n_agents = 60\n"
    "general.save_details = 1\nca.norms = 1\n";

class StudyWindowReportTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    write_file(dir_ / "reported.kivrastudy", kStudy);
    env_.default_settings = dir_ / "absent.ini";
  }
  int batch(const std::vector<std::string>& args) {
    std::ostringstream said;
    err_.str("");
    return batch::batch_main(args, said, err_, env_);
  }
  batch::BatchEnvironment env_;
  std::ostringstream err_;
  fs::path folder_ = dir_ / "study";
};

TEST_F(StudyWindowReportTest, TheWindowsGoOnWhileTheReportIsWrittenAndItIsKivraBatchsPage) {
  ASSERT_EQ(batch({"--study", (dir_ / "reported.kivrastudy").string(), "--out", folder_.string()}), 0) << err_.str();
  start();
  services_.folder_answer = QString::fromStdString(folder_.string());
  main_window().findChild<QAction*>("OpenStudyFolderMenu")->trigger();
  StudyWindow* study = main_window().study_menu()->study_window();
  ASSERT_TRUE(study);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !study->checking(); }, 60000));  // its runs checked

  // A timer of the windows' thread counts the turns of its event loop while
  // the report is under way: written on this thread, it would count none.
  QSignalSpy finished(study, &StudyWindow::report_finished);
  int turns = 0;
  QTimer turn;
  turn.setInterval(0);
  QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
  turn.start();
  QTest::mouseClick(study->report_button(), Qt::LeftButton);
  EXPECT_FALSE(study->report_button()->isEnabled());  // one report at a time
  ASSERT_TRUE(finished.wait(120000));
  turn.stop();
  ASSERT_EQ(finished.at(0).at(0).toBool(), true) << study->message_label()->text().toStdString();
  EXPECT_GT(turns, 10);
  EXPECT_TRUE(study->open_report_button()->isEnabled());
  EXPECT_TRUE(study->message_label()->text().contains("The report of 4 of 4 runs: " +
                                                      QString::fromStdString((folder_ / "report.html").string())))
      << study->message_label()->text().toStdString();

  // The same folder's report by kivra-batch: the same page, the same CSV files.
  const std::map<std::string, std::string> from_window = tree_of(folder_);
  ASSERT_TRUE(from_window.count("report.html"));
  ASSERT_EQ(batch({"--report", folder_.string()}), 0) << err_.str();
  const std::map<std::string, std::string> from_batch = tree_of(folder_);
  EXPECT_TRUE(from_window.at("report.html") == from_batch.at("report.html"));
  for (const auto& [name, content] : from_batch)
    if (name.rfind("report", 0) == 0) {
      ASSERT_TRUE(from_window.count(name)) << name;
      EXPECT_TRUE(from_window.at(name) == content) << name;
    }
}

}  // namespace
}  // namespace kivra::ui::testing
