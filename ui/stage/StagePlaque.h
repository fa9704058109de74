// The prize's plaque at the top of the stage: the prize's name in gold on a dark red plaque
// with a gold border, the progress of the prize under it and, when the prize is for some
// entrants only, who takes part. Drawn once per change into an image at the screen's device
// pixels, so the winner's moment that plays around it costs no text drawing.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string_view>

namespace tovrani {

// Who takes part in a prize for some entrants only, in the plaque's words, from the rule as
// the draw reads it (SplitEligibility): "参与范围：技术部、市场部", "参与范围：除 总经办 外",
// "参与范围：技术部（不含 实习）". Empty when everyone takes part.
QString EligibilityNote(std::string_view ruleUtf8);

// Stands in the band PlaqueBandFor gives (StageLayout); the plaque is centred in it, as
// wide as its lines need, and as tall as its lines are: the title alone, with the progress,
// or with the note too. Nothing is drawn while all three are empty.
class StagePlaque : public QWidget {
 public:
  explicit StagePlaque(QWidget* parent);
  void SetTitle(const QString& title);        // the prize: "三等奖"
  void SetProgress(const QString& progress);  // "第 2 批 · 20 / 30"; none when empty
  void SetNote(const QString& note);  // "参与范围：技术部 市场部"; none when empty
  QString Title() const { return title_; }
  QString Progress() const { return progress_; }
  QString Note() const { return note_; }
  // The plaque itself inside the widget, and each line's place in the widget (empty for a
  // line not shown), and the pixel size of its text after any shrinking.
  QRect PlaqueRect() const { return plaque_; }
  QRect TitleRect() const { return lines_[0].Place; }
  QRect ProgressRect() const { return lines_[1].Place; }
  QRect NoteRect() const { return lines_[2].Place; }
  int TitlePixelSize() const { return lines_[0].PixelSize; }
  int ProgressPixelSize() const { return lines_[1].PixelSize; }
  int NotePixelSize() const { return lines_[2].PixelSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Line {
    QRect Place;
    int PixelSize = 0;
  };
  void Render();

  QString title_, progress_, note_;
  Line lines_[3];
  QRect plaque_;
  QImage rendered_;  // the whole widget, in device pixels
  qreal ratio_ = 0;
};

}  // namespace tovrani
