#pragma once
// Saved pictures of the world: the world drawn on an off-screen image of the
// world view's size with the world view's own drawing code, and written as a
// BMP file into the tables' folder. Only Qt Gui is needed, so the batch
// runner saves the same pictures without a display.

#include <string>

#include "drawing/world_picture.h"

namespace kivra {
struct Simulation;
}

namespace kivra::drawing {

// image_name + "_" + cycle + ".bmp" in the run's output folder.
std::string world_picture_path(const Simulation& sim);

// Writes the saved pictures of the world: it holds the image they are drawn
// on, never shown on screen; the desktop and kivra-batch share it.
class WorldPictureWriter {
 public:
  // Sizes the image to the world view's client area, as the world window is sized.
  void fit_to(int cell_size, const TSimParams& p) { picture_.fit_to(cell_size, p); }

  // Draws the world as the grid holds it now, at the cell size last fitted and
  // in the colour scheme of the moment, and writes the picture; an existing file is overwritten. Returns
  // the file's path. Throws TableError (the file and the system's reason)
  // when the file cannot be written, which stops the run like a table error.
  std::string save_world_picture(const Simulation& sim);

  const WorldPicture& picture() const { return picture_; }

 private:
  WorldPicture picture_;
};

}  // namespace kivra::drawing
