// The pictures of the README: the program after a seeded run of 400 cycles
// with relatives recognised
// (main window, world, news, history and one agent's information), and the
// four pages of the options dialog. Run under a real X server with a window
// manager, so the screen holds the windows, framed, where the program places
// them (`make screenshots`):
//
//   KIVRA_SCREEN=1280x1024x24 tests/ui/desktop/with_openbox.sh kivra-screenshots DIR
//
// writes DIR/screenshot.png, DIR/options_pages.png and DIR/study_dialog.png (a
// sensitivity study of three settings drawn over their ranges, checked); with QT_SCALE_FACTOR=2
// set, DIR/screenshot_scale2.png alone, the windows as a user of a desktop
// scaled twice sees them on the same screen.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/simulation.h"
#include "ui/desktop.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "study/design.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/world_interaction.h"

namespace {

// Nothing waits on a box; the options dialog is shown without a modal loop.
class ShowingServices : public kivra::ui::DesktopServices {
 public:
  void show_message(QWidget*, const QString& text, const QWidget*) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
  }
  int exec_modal(QDialog& dialog) override {
    dialog.show();
    return QDialog::Accepted;
  }
};

// Lets the X server and the window manager draw and frame what the program
// asked for before the screen is read.
void settle() {
  for (int i = 0; i < 60; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(25);
  }
}

// The live agent nearest the middle of the world, so its window has a story.
int agent_near_the_middle(const kivra::Simulation& sim, int& x, int& y) {
  const int w = sim.params.w_width, h = sim.params.w_height;
  for (int r = 0; r < w + h; ++r)
    for (int cx = 0; cx < w; ++cx)
      for (int cy = 0; cy < h; ++cy)
        if (std::abs(cx - w / 2) + std::abs(cy - h / 2) == r && sim.world[cx][cy] >= kivra::kFirstSlot) {
          x = cx;
          y = cy;
          return sim.world[cx][cy];
        }
  return 0;
}

bool save(const QImage& image, const std::filesystem::path& path) {
  if (image.save(QString::fromStdString(path.string()))) {
    std::printf("wrote %s (%d x %d)\n", path.c_str(), image.width(), image.height());
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivra-screenshots DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  QTemporaryDir dir;
  const std::filesystem::path settings = std::filesystem::path(dir.path().toStdString()) / "kivraopt.ini";
  std::ofstream(settings) << "[Init]\nfirst_time=0\n[general]\nn_cycles=400\ndelay=0\nplay_sound=0\nrecognize_rel=1\n";

  ShowingServices services;
  kivra::ui::Desktop desktop(services, settings);
  desktop.start();
  kivra::Simulation& sim = desktop.sim();
  sim.output.dir = dir.path().toStdString();
  sim.params.choose_seed = true;
  sim.params.seed = 3;
  desktop.main_window().run_button_click();

  // On a desktop scaled twice: the windows as the program lays them out.
  const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
  if (!scale.isEmpty() && scale != "1") {
    settle();
    const QImage scaled = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return save(scaled, out / ("screenshot_scale" + scale.toStdString() + ".png")) ? 0 : 1;
  }

  int x = 0, y = 0;
  if (agent_near_the_middle(sim, x, y) == 0) {
    std::fprintf(stderr, "the population died out; no agent to show\n");
    return 1;
  }
  desktop.windows().world_interaction->show_agent_info(x, y);
  // It opens over the world; in the picture it goes to the free corner, as a
  // user would drag it.
  QWidget* info = desktop.windows().agent_info;
  info->move(QGuiApplication::primaryScreen()->geometry().width() - info->frameGeometry().width(),
             QGuiApplication::primaryScreen()->geometry().height() - info->frameGeometry().height());
  settle();
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (!save(screen, out / "screenshot.png")) return 1;

  // The options dialog's pages, two by two.
  desktop.main_window().options_menu_click();
  kivra::ui::OptionsDialog& options = desktop.options_dialog();
  QTabWidget* pages = options.pages();
  QImage sheet;
  QPainter painter;
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    settle();
    const QImage page = options.grab().toImage();
    if (sheet.isNull()) {
      sheet = QImage(page.width() * 2, page.height() * ((pages->count() + 1) / 2), QImage::Format_RGB32);
      sheet.fill(Qt::white);
      painter.begin(&sheet);
    }
    painter.drawImage((i % 2) * page.width(), (i / 2) * page.height(), page);
  }
  painter.end();
  options.hide();
  if (!save(sheet, out / "options_pages.png")) return 1;

  // The study dialog: a sensitivity design of 64 base points over the
  // mutation rate (on a log scale), metanorms and the cost of being
  // punished, with common seeds and two replicates, checked.
  kivra::ui::StudyMenu& studies = *desktop.main_window().study_menu();
  studies.new_study_click();
  kivra::ui::StudyDialog& study = *studies.dialog();
  study.design_box()->setCurrentIndex(study.design_box()->findData(static_cast<int>(kivra::study::DesignKind::sensitivity)));
  study.sample_size_box()->setValue(64);
  const auto vary = [&](const char* key, const char* range, bool log) {
    QTreeWidgetItem* row = study.row_of(key);
    row->setCheckState(0, Qt::Checked);
    row->setText(2, range);
    if (log) row->setCheckState(3, Qt::Checked);
    study.settings_tree()->scrollToItem(row);
  };
  vary("ca.metanorms", "0..1", false);
  vary("ca.punishment", "2..8", false);
  vary("general.mutation", "0.001..0.1", true);
  // The pages with no setting varied folded, so that the three show together.
  QTreeWidget* tree = study.settings_tree();
  for (int g = 0; g < tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = tree->topLevelItem(g);
    bool varied = false;
    for (int r = 0; r < group->childCount(); ++r) varied |= group->child(r)->checkState(0) == Qt::Checked;
    group->setExpanded(varied);
  }
  tree->scrollToItem(study.row_of("general.mutation"), QAbstractItemView::PositionAtCenter);
  study.common_seeds_box()->setChecked(true);
  study.replicates_box()->setValue(2);
  study.check_click();
  settle();
  return save(study.grab().toImage(), out / "study_dialog.png") ? 0 : 1;
}
