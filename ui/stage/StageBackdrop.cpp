// What keeps the winners' names readable over the picture: where the built-in picture is
// calm (the grid keeps inside it), and over a light picture of the organiser's own a
// translucent dark band behind the single name and its remark, as the grid has behind its
// rows (StageGrid). The lightness is measured on the picture under the text.
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

QRect StageWindow::CalmArea() const {
  // The organiser's own picture has no known artwork: the grid may stand anywhere, and a
  // band goes behind the rows where the picture is light.
  return Picture->BuiltIn().isEmpty() ? rect() : CalmAreaFor(size());
}

void StageWindow::PlaceTextBand() {
  // A strip across the stage behind the name's and the remark's lines: a rolling name
  // changes its width on every tick, the strip stays.
  const QRect lines = NameLabel->geometry() | RemarkLabel->geometry();
  const QRect strip(0, lines.top(), width(), lines.height());
  const bool light = Picture->HasPicture() && Picture->BuiltIn().isEmpty() &&
                     Picture->LightnessUnder(strip) > StageGrid::kLightUnderText;
  TextBand->setGeometry(strip);
  TextBand->setVisible(light && NameLabel->isVisible() && !HonourShown());
}

}  // namespace tovrani
