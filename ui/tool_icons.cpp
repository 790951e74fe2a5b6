/*
 * Draws the program's icon and about picture with QPainter onto pixmaps, colouring agents by
 * trait_color through drawing::packed_color.
 */
#include "ui/tool_icons.h"

#include <QPainter>

#include "engine/agent_table.h"
#include "drawing/world_picture.h"

namespace kivra::ui {

QIcon place_agent_icon() {
  QPixmap pm(20, 20);
  // Cleared to transparent so that only the disc and plus show around the icon.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(drawing::packed_color(trait_color(10, 10)));
  p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(9, 5), QPointF(9, 13));
  p.drawLine(QPointF(5, 9), QPointF(13, 9));
  return QIcon(pm);
}

QPixmap about_picture() {
  constexpr int kCell = 12, kSide = 5;
  // The extra 6 pixels leave a 3-pixel black border on each side: 12 × 5 + 6 = 66 pixels square.
  QPixmap pm(kCell * kSide + 6, kCell * kSide + 6);
  pm.fill(Qt::black);
  QPainter p(&pm);
  p.setPen(Qt::black);
  // A diagonal of timid agents turning bold, with vengeful ones beside it.
  for (int x = 0; x < kSide; ++x) {
    for (int y = 0; y < kSide; ++y) {
      const QRect r(3 + x * kCell, 3 + y * kCell, kCell - 1, kCell - 1);
      // A third of the cells get a blue square, e.g. x=1, y=1 gives 1 + 2 = 3.
      if ((x + 2 * y) % 3 == 0) {
        p.setBrush(QColor(0, 0, 255));
        p.drawRect(r);
      } else {
        // The arguments run 2, 4, … 10 as x and y run 0 to 4.
        p.setBrush(drawing::packed_color(trait_color(2 * x + 2, 2 * y + 2)));
        p.drawEllipse(r);
      }
    }
  }
  return pm;
}

}  // namespace kivra::ui
