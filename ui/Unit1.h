// The stage the audience sees: a festive picture over the whole screen, the rolling name
// in huge yellow letters, the winner's remark under it, and a small key hint. Space (or
// Enter) starts and stops the roll through the draw engine; Esc leaves the stage. A held or
// bouncing key counts as one press, and a stop counts only once the audience saw the roll.
#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"

namespace tovrani {

// Where the stage's labels stand on a screen of the given size.
struct StageLayout {
  QRect Name;    // Label1
  QRect Hint;    // Label2
  QRect Remark;  // Label3
  QRect Prize;   // Label4: in the band between the key hint and the name
};
StageLayout LayoutForScreen(QSize screen);

// The stage's picture, stretched over its whole area; scaled once per size, never per tick.
class StagePicture : public QWidget {
 public:
  explicit StagePicture(QWidget* parent);
  void SetPicture(QImage picture);
  // Loads a picture file (.bmp, .jpg, .jpeg) for a stage of the given size (none: the
  // size of the screen the picture stands on); throws PictureError.
  void LoadFromFile(const QString& file, QSize stage = {});
  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // Makes the scaled copy for the current size now, so no paint has to.
  void PrepareScaled();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QPixmap scaled_;
};

// A transparent one-line label: plain text, centred, cut at both sides when too wide, and
// placed by its glyphs so that the big faces are never cut at the top or the bottom.
// Glyphs are rendered once and then composed, so a new name costs little on every tick.
class StageLabel : public QWidget {
 public:
  StageLabel(QWidget* parent, const QFont& font, QColor color);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  // Renders the glyphs of a text that may be shown later, so showing it costs little.
  void Prepare(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Glyph {
    QImage Image;
    QPoint Offset;  // from the pen position on the baseline to the image's top left
  };
  struct PlacedGlyph {
    QImage Image;  // shared with the cache, which may move its entries as it grows
    QPoint At;
  };
  const Glyph& GlyphOf(const QRawFont& font, quint32 index);
  void Relayout();
  // Lays out the text on one line at the label's baseline and hands each glyph on.
  template <typename OnGlyph>
  void ForEachGlyph(const QString& text, OnGlyph&& onGlyph);

  QFont font_;
  QColor color_;
  QString text_;
  int baseline_ = 0;
  QHash<QString, Glyph> glyphs_;
  QList<PlacedGlyph> placed_;
  bool layoutPending_ = false;  // the text changed while the label was hidden
};

class TForm1 : public QWidget {
 public:
  TForm1(EntryPool& pool, DrawEngine& engine);

  // Shows the stage over the whole screen on which `over` stands.
  void ShowStage(const QWidget* over = nullptr);
  // The prize shown at the top; none when empty.
  void SetPrize(const QString& prize);

  // Told of each winner at the moment of the stop, before the stage shows the remark.
  std::function<void(const Entry&)> OnWinner;
  // Told when the stage has closed.
  std::function<void()> OnClosed;
  // The clock that key presses are timed by, in milliseconds; tests put their own in place
  // (none: the system's steady clock).
  void SetClockForTests(std::function<qint64()> milliseconds);

  StagePicture* Image1 = nullptr;
  StageLabel* Label1 = nullptr;
  StageLabel* Label2 = nullptr;
  StageLabel* Label3 = nullptr;
  StageLabel* Label4 = nullptr;  // the prize of the round, when there is one
  QPushButton* BitBtn2 = nullptr;
  QTimer* Timer1 = nullptr;

  void FormShow();
  void Timer1Timer();
  void BitBtn2Click();
  void BitBtn2KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void EndRoll();
  void WarmUpGlyphs();
  // Says on the stage why nothing rolls (an empty list, everyone drawn).
  void ShowNotice(const QString& name, const QString& remark);
  // A press of Space or Enter that the operator meant: not a repeat of a held key, nor a
  // stop before the audience could see the roll.
  bool IsOwnPress(const QKeyEvent& press) const;

  StageLabel* prizeShadow_ = nullptr;  // keeps the prize readable over the fireworks
  EntryPool& pool_;
  DrawEngine& engine_;
  // While the stage is up, the glyphs of the list's names are rendered a little at a time
  // between ticks, so a name showing a character for the first time stays cheap too.
  QTimer* warmUp_ = nullptr;
  std::size_t warmedEntries_ = 0;  // glyphs already rendered are found in the cache at once
  bool noticeShown_ = false;       // the name and remark labels hold a notice, not an entry
  std::function<qint64()> clock_;
  qint64 rollStarted_ = 0;
  QHash<int, qint64> lastRelease_;  // the time of each draw key's last release
};

}  // namespace tovrani
