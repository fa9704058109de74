// The stage the audience sees: a festive picture over the whole screen, the rolling name
// in huge yellow letters, the winner's remark under it, and a small key hint. Space (or
// Enter) starts and stops the roll through the draw engine; Esc leaves the stage. A held or
// bouncing key counts as one press, and a stop counts only once the audience saw the roll.
// A winner gets a moment of sparks and confetti; the stage stays in front, keeps the
// keyboard and shows no mouse pointer unless the mouse moves.
#pragma once

#include <QCache>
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
#include <vector>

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

// The pixel size a line `width` pixels wide at `designed` pixels is drawn at on a label
// `room` pixels wide: as designed when it fits; when it does not, just small enough to
// stand whole with a margin at both sides, but never below a size still read from the back
// of a hall (the line is then cut at both sides).
int FittedPixelSize(int designed, qreal width, int room);

// Which built-in picture suits a screen of this shape: the one whose width-to-height ratio
// is nearer the screen's (":/stage.jpg", 4:3, or ":/stage-16x9.jpg").
QString BuiltInPictureFor(QSize screen);

// The stage's picture, stretched over its whole area at the screen's device pixels; scaled
// once per size, never per tick.
class StagePicture : public QWidget {
 public:
  explicit StagePicture(QWidget* parent);
  // A picture of the organiser's own, or none.
  void SetPicture(QImage picture);
  // One of the built-in pictures, by its resource name, decoded for a stage of that size.
  void SetBuiltInPicture(const QString& resource, QSize stage);
  // The resource name of the built-in picture shown; empty for the organiser's own.
  QString BuiltIn() const { return builtIn_; }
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
  QString builtIn_;
  QPixmap scaled_;
};

// A transparent one-line label: plain text, centred, and placed by its glyphs so that the
// big faces are never cut at the top or the bottom. A line wider than the label is drawn
// smaller until it fits (or, for the key hint, cut at both sides). Glyphs are rendered once
// at the screen's device pixels as coverage masks, kept while they are recently used, and
// tinted as they are composed, so a new name costs little on every tick.
class StageLabel : public QWidget {
 public:
  enum class TooWide { Shrink, Cut };
  StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide = TooWide::Shrink);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  // Renders the glyphs of a text that may be shown later, so showing it costs little.
  void Prepare(const QString& text);
  // The pixel size the text is drawn at (the designed one unless it had to shrink).
  int ShownPixelSize() const { return shownPixelSize_; }
  // The bytes the rendered glyphs take, and the most they may: beyond that the least
  // recently used go. The name's label may keep kGlyphCacheBytes, enough for the 3,500
  // commonest characters at 173 pixels; smaller faces keep as many glyphs in fewer bytes.
  qsizetype GlyphBytes() const { return glyphs_.totalCost(); }
  qsizetype GlyphBytesKept() const { return glyphs_.maxCost(); }
  static constexpr qsizetype kGlyphCacheBytes = 96 * 1024 * 1024;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Glyph {
    QImage Mask;    // Format_Alpha8, in device pixels
    QPoint Offset;  // from the pen position on the baseline to the mask's top left, likewise
  };
  struct PlacedGlyph {
    QImage Mask;  // shared with the cache, which may drop its entry meanwhile
    QPoint At;    // in device pixels
  };
  Glyph GlyphOf(const QRawFont& font, quint32 index);
  void Relayout();
  void Compose();
  QRect InkedArea() const;  // in the label's own pixels
  // Lays out the text on one line at the label's baseline and hands each glyph on, with
  // its pen position in device pixels; returns the pixel size the text is laid out at.
  template <typename OnGlyph>
  int ForEachGlyph(const QString& text, OnGlyph&& onGlyph);

  QFont font_;
  QColor color_;
  TooWide tooWide_;
  QString text_;
  int baseline_ = 0;
  int shownPixelSize_ = 0;
  qreal layoutRatio_ = 0;  // the device pixel ratio the text was laid out for
  QCache<quint64, Glyph> glyphs_{kGlyphCacheBytes};  // by font number and glyph index
  QHash<QString, quint32> fontNumbers_;
  QList<PlacedGlyph> placed_;
  QImage composed_;             // the tinted line, in device pixels, reused from text to text
  QRect inked_;                 // the part of composed_ in use, in the label's device pixels
  bool layoutPending_ = false;  // the text changed while the label was hidden
};

// The winner's moment: bursts of sparks and gold confetti falling over the picture for a
// moment after a stop, behind the labels, so the name stays whole. Moved on by the stage's
// clock; only where pieces were or are is repainted, which keeps it cheap at any size.
class StageCelebration : public QWidget {
 public:
  explicit StageCelebration(QWidget* parent);
  static constexpr qint64 kLengthMs = 1500;
  // Starts a new moment at `now` (milliseconds on the stage's clock). Every moment has its
  // own fixed seed, so the same draw looks the same every time.
  void Start(qint64 now);
  void Stop();
  bool Playing() const { return playing_; }
  // Moves every piece to `now`; ends the moment once it is over.
  void Advance(qint64 now);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Piece {
    float X, Y;         // where it starts, in pixels
    float VelocityX;    // pixels per second
    float VelocityY;    // pixels per second, downwards
    float Gravity;      // pixels per second², downwards
    float Sway, Phase;  // a side to side flutter, in pixels, and where it starts
    float Turn, Spin;   // its angle, in radians, and how fast it flips over
    float Size;         // the long side, or a spark's radius, in pixels
    float Born, Life;   // when it appears and how long it lasts, in seconds
    QRgb Colour;
    bool Spark;  // a spark of a burst, otherwise a piece of confetti
  };
  QPointF PositionOf(const Piece& piece, float t) const;
  QRect ExtentOf(const Piece& piece, float t) const;
  // The parts of the layer that the pieces cover at `t`, in tiles, added to `tiles`.
  void MarkTiles(float t, std::vector<bool>& tiles) const;
  void UpdateTiles(const std::vector<bool>& tiles);

  std::vector<Piece> pieces_;
  bool playing_ = false;
  qint64 started_ = 0;
  float shownAt_ = 0;  // seconds into the moment of the last repaint asked for
  int moments_ = 0;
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
  StageCelebration* Celebration = nullptr;  // between the picture and the labels
  StageLabel* Label1 = nullptr;
  StageLabel* Label2 = nullptr;
  StageLabel* Label3 = nullptr;
  StageLabel* Label4 = nullptr;  // the prize of the round, when there is one
  QPushButton* BitBtn2 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* CelebrationTimer = nullptr;  // a frame of the winner's moment
  QTimer* PointerTimer = nullptr;      // hides the mouse pointer again once it rests

  void FormShow();
  void Timer1Timer();
  void CelebrationTimerTimer();
  void PointerTimerTimer();
  void BitBtn2Click();
  void BitBtn2KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void EndRoll();
  void EndCelebration();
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
  QPoint pointer_;                  // where the mouse pointer was last seen, on the screen
};

}  // namespace tovrani
