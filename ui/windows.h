#pragma once
// The program's windows, in the order in which they are created. They live
// from start-up to exit; each window reaches the others through this table.

#include <QWidget>

namespace kivra::ui {

class TMainForm;
class TAboutBox;
class TWorldForm;
class TOptionsForm;
class THistoryForm;
class TNewsForm;
class HelpBrowser;
class TSavePictureForm;
class WorldInteraction;

struct Windows {
  TMainForm* main = nullptr;
  TAboutBox* about = nullptr;
  THistoryForm* history = nullptr;
  TWorldForm* world = nullptr;
  QWidget* agent_info = nullptr;
  TNewsForm* news = nullptr;
  QWidget* new_agent = nullptr;
  TSavePictureForm* off_screen_picture = nullptr;
  TOptionsForm* options = nullptr;
  HelpBrowser* help = nullptr;  // the help pages, reached from every window
  // The world window's mouse and pop-up menu.
  WorldInteraction* world_interaction = nullptr;
};

}  // namespace kivra::ui
