#pragma once
// The program's windows, in the order in which they are created. They live
// from start-up to exit; each window reaches the others through this table.

#include <QWidget>

namespace kivra::drawing {
class WorldPictureWriter;
}

namespace kivra::ui {

class MainWindow;
class AboutBox;
class WorldWindow;
class OptionsDialog;
class HistoryWindow;
class NewsWindow;
class HelpBrowser;
class WorldInteraction;
class WindowLayout;

struct Windows {
  MainWindow* main = nullptr;
  AboutBox* about = nullptr;
  HistoryWindow* history = nullptr;
  WorldWindow* world = nullptr;
  QWidget* agent_info = nullptr;
  NewsWindow* news = nullptr;
  QWidget* new_agent = nullptr;
  drawing::WorldPictureWriter* picture_writer = nullptr;
  OptionsDialog* options = nullptr;
  HelpBrowser* help = nullptr;  // the help pages, reached from every window
  // The world window's mouse and pop-up menu.
  WorldInteraction* world_interaction = nullptr;
  // Where the windows go on the screen.
  WindowLayout* layout = nullptr;
};

}  // namespace kivra::ui
