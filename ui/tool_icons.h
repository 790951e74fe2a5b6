#pragma once
// The small pictures of the program, drawn in code so that the program needs
// no image files.

#include <QIcon>
#include <QPixmap>

namespace kivra::ui {

// The new-agent tool button during a run: a disc with a plus.
QIcon place_agent_icon();
// The about box's picture: a few agents on a patch of the world.
QPixmap about_picture();

}  // namespace kivra::ui
