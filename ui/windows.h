#pragma once
// The program's windows, in the order in which they are created. They live
// from start-up to exit; each window reaches the others through this table.

#include <QWidget>

namespace kivra::ui {

class TMainForm;
class TAboutBox;
class TWorldForm;
class TOptionsForm;
class TSavePictureForm;
class WorldInteraction;

struct Windows {
  TMainForm* main = nullptr;
  TAboutBox* about = nullptr;
  QWidget* history = nullptr;
  TWorldForm* world = nullptr;
  QWidget* agent_info = nullptr;
  QWidget* news = nullptr;
  QWidget* new_agent = nullptr;
  TSavePictureForm* off_screen_picture = nullptr;
  TOptionsForm* options = nullptr;
  // The world window's mouse and pop-up menu.
  WorldInteraction* world_interaction = nullptr;
};

}  // namespace kivra::ui
