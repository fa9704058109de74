// Makes the program's artwork again: the stage behind the draw (4:3 and 16:9), the two pictures of
// the settings window, the icon and the sample list. Everything is drawn here with QPainter from
// fixed numbers and a fixed seed, so two runs give the same files. The skin, assets/skin.qss, is
// kept by hand.
//
//   make-artwork [FOLDER] [--preview PREVIEW_FOLDER]
//
// FOLDER defaults to the source assets/ folder. --preview also writes the stage as the audience
// sees it, with a name and a remark on it, at a few screen sizes, and enlarged views of the icons.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#ifndef TOVRANI_ASSETS_DIR
#define TOVRANI_ASSETS_DIR "assets"
#endif

namespace tovrani {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The stage picture and the rows the draw screen writes on at 1024 × 768. On other screens the
// labels keep their pixel size while the picture is stretched, so on a larger screen they cover
// a narrower slice around the same middle; on an 800 × 600 screen a slightly wider one. The wide
// picture for 16:9 screens is drawn on the same 768 rows, only wider (its text rows on a
// 1366 × 768 screen are those of the 4:3 one on 1024 × 768), and saved at 1920 × 1080.
constexpr int kStageWidth = 1024;
constexpr float kWideStageWidth = 1920.0f * 768 / 1080;
constexpr int kStageHeight = 768;
constexpr int kSupersample = 2;
constexpr float kTextTop = 192.0f;     // the name's top on the smallest screen we care about
constexpr float kTextBottom = 552.0f;  // the remark's bottom on the same screen
constexpr float kHorizon = 600.0f;     // where the backdrop meets the stage floor
constexpr float kTieBackY = 585.0f;    // curtains are gathered here, below the remark

// The width of the stage being drawn, in the units above: kStageWidth or kWideStageWidth.
// Everything across the stage is placed from its middle or from its edges.
float stageWidth = kStageWidth;
float Middle() { return stageWidth / 2; }

// The sample list; its first four lines are also the ones shown in the sample picture.
// One line comes twice, one has no remark, one has a remark with a space inside.
const char* const kSampleEntrants[] = {
    "周雨桐 财务部",   "陈浩然 技术部",        "许嘉怡 人力资源部", "马骏 销售经理",
    "宋子涵 行政部",   "唐思远 技术部 前端组", "罗晓雯 客服中心",   "梁志强 生产部",
    "何佳琪 市场部",   "郑凯文 采购部",        "韩雪 总经理助理",   "邓一鸣 产品经理",
    "冯雅静 设计部",   "曹宇航 质量管理部",    "彭诗琪 法务部",     "袁子墨",
    "蒋文博 物流部",   "蔡欣然 培训专员",      "潘俊杰 技术部",     "田甜 前台",
    "董立新 财务总监", "杜若溪 品牌策划",      "叶晨 运维工程师",   "程浩宇 仓储部",
    "陈浩然 技术部",   "汪可欣 市场部",        "苏明哲 研发中心",   "卢思琪 审计部",
    "姜海涛 安全主管", "范晓雨 行政部",        "贺一帆 实习生",
};

// ---------------------------------------------------------------------------------------------
// Small colour and number helpers for the parts of the stage that are computed pixel by pixel.

struct Rgb {
  float r, g, b;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

constexpr Rgb Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f};
}

Rgb Mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float Smoothstep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

// Piecewise-linear ramp through (position, colour) stops, sorted by position.
struct Stop {
  float at;
  Rgb colour;
};

Rgb Ramp(const std::vector<Stop>& stops, float x) {
  if (x <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (x <= stops[i].at) {
      const float t = (x - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].colour, stops[i].colour, t);
    }
  }
  return stops.back().colour;
}

QRgb ToQRgb(Rgb c) {
  auto channel = [](float v) { return static_cast<int>(std::lround(Clamp01(v) * 255.0f)); };
  return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

Rgb FromQRgb(QRgb c) { return {qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f}; }

QColor Colour(std::uint32_t rgb, int alpha = 255) {
  QColor c(QRgb(0xff000000u | rgb));
  c.setAlpha(alpha);
  return c;
}

// The generator's own output is the same everywhere, unlike the standard distributions, so the
// conversion to a range is done here.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  float Uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(engine_() / 4294967296.0);
  }

 private:
  std::mt19937 engine_;
};

// Runs a function over every pixel of a supersampled stage image, in stage coordinates.
template <typename Shade>
void ForEachStagePixel(QImage& image, Shade shade) {
  for (int row = 0; row < image.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
    const float y = (row + 0.5f) / kSupersample;
    for (int col = 0; col < image.width(); ++col) {
      const float x = (col + 0.5f) / kSupersample;
      line[col] = ToQRgb(shade(x, y, FromQRgb(line[col])));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The stage: backdrop and floor, fireworks, curtains and valance, lanterns, flowers.

// Inner edge of the left curtain: wide at the top, drawn back to the tie-back, then falling out.
float CurtainEdge(float y) {
  if (y < kTieBackY) {
    const float s = 1.0f - y / kTieBackY;
    return 92.0f + 92.0f * s * s;
  }
  const float s = (y - kTieBackY) / (kStageHeight - kTieBackY);
  return 92.0f + 64.0f * std::pow(s, 0.7f);
}

// Five swags across the 4:3 stage, seven across the wide one: about as wide each.
int Swags() { return static_cast<int>(std::lround(stageWidth / 204.8f)); }
float SwagWidth() { return stageWidth / Swags(); }

// Lower edge of the valance's fabric: a row of swags hanging between tassels.
float ValanceBottom(float x) {
  const float u = std::fmod(x, SwagWidth()) / SwagWidth();
  return 54.0f + 40.0f * std::sin(kPi * u);
}

Rgb Backdrop(float x, float y) {
  static const std::vector<Stop> kSky = {
      {0, Hex(0x12020a)},   {120, Hex(0x1c030c)}, {210, Hex(0x2a0610)},      {330, Hex(0x380913)},
      {470, Hex(0x430c15)}, {545, Hex(0x521217)}, {kHorizon, Hex(0x6a1d18)},
  };
  const float dx = (x - Middle()) / 512.0f;
  if (y < kHorizon) {
    Rgb c = Ramp(kSky, y) * (1.0f + 0.22f * std::exp(-dx * dx * 2.2f));
    // Soft rays rising from the stage, too faint to disturb the letters in front of them.
    const float angle = std::atan2(y - 640.0f, x - Middle());
    const float ray = std::pow(0.5f + 0.5f * std::cos(angle * 22.0f), 3.0f);
    const float reach = std::exp(-std::hypot(x - Middle(), y - 640.0f) / 420.0f);
    c = c + Hex(0x3a0c10) * (ray * reach * 0.55f);
    // Light spilling onto the lower backdrop from the stage.
    const float spill = std::exp(-dx * dx * 1.6f - std::pow((y - kHorizon) / 55.0f, 2.0f));
    c = c + Hex(0xb04a20) * (0.55f * spill);
    return c;
  }
  // Stage floor seen from the stalls: its boards meet at a point high on the backdrop.
  const float depth = (y - kHorizon) / (kStageHeight - kHorizon);
  Rgb c = Mix(Hex(0x3a0d0c), Hex(0x4e150f), depth);
  const float board = (x - Middle()) / (y - 300.0f) * 7.0f;
  const float seam = std::pow(std::abs(std::cos(kPi * board)), 24.0f);
  c = c * (1.0f - 0.18f * seam);
  const float pool = std::exp(-dx * dx * 2.4f - std::pow((y - 648.0f) / 52.0f, 2.0f));
  c = c + Hex(0xe07a38) * (0.55f * pool);
  const float rim = std::exp(-std::pow((y - kHorizon - 1.5f) / 2.5f, 2.0f));
  c = c + Hex(0xf0a050) * (0.35f * rim * std::exp(-dx * dx * 1.2f));
  return c;
}

void PaintBackdrop(QImage& stage) {
  ForEachStagePixel(stage, [](float x, float y, Rgb) { return Backdrop(x, y); });
}

struct Burst {
  QPointF centre;
  float radius;
  int rays;
  QColor inner;
  QColor tip;
  float droop;
};

// One firework: a warm halo, rays that brighten towards their ends, a glowing star at each end
// and a flash in the middle. Strokes stay a few pixels wide so that a stretched picture keeps
// them smooth.
void PaintBurst(QPainter& p, const Burst& b, Random& random) {
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setPen(Qt::NoPen);

  QRadialGradient halo(b.centre, b.radius * 1.35f);
  QColor haloColour = b.tip;
  haloColour.setAlpha(70);
  halo.setColorAt(0.0, haloColour);
  haloColour.setAlpha(28);
  halo.setColorAt(0.5, haloColour);
  haloColour.setAlpha(0);
  halo.setColorAt(1.0, haloColour);
  p.setBrush(halo);
  p.drawEllipse(b.centre, b.radius * 1.35f, b.radius * 1.35f);

  const float step = 2.0f * kPi / b.rays;
  const float turn = random.Uniform(0.0f, step);
  for (int i = 0; i < b.rays; ++i) {
    const float angle = turn + i * step + random.Uniform(-0.12f, 0.12f) * step;
    const float length = b.radius * random.Uniform(0.82f, 1.0f);
    auto along = [&](float d) {
      const float k = d / b.radius;
      return QPointF(b.centre.x() + d * std::cos(angle),
                     b.centre.y() + d * std::sin(angle) + b.droop * k * k);
    };
    const QPointF start = along(length * 0.22f);
    const QPointF bend = along(length * 0.65f);
    const QPointF end = along(length);

    QLinearGradient fade(start, end);
    QColor c = b.inner;
    c.setAlpha(0);
    fade.setColorAt(0.0, c);
    c.setAlpha(110);
    fade.setColorAt(0.6, c);
    QColor t = b.tip;
    t.setAlpha(230);
    fade.setColorAt(1.0, t);
    QPainterPath path(start);
    path.quadTo(bend, end);
    p.setBrush(Qt::NoBrush);
    QLinearGradient bloom(start, end);
    QColor g = b.tip;
    g.setAlpha(0);
    bloom.setColorAt(0.0, g);
    g.setAlpha(40);
    bloom.setColorAt(1.0, g);
    p.setPen(QPen(QBrush(bloom), b.radius > 30 ? 7.0 : 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(QBrush(fade), b.radius > 30 ? 2.4 : 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(Qt::NoPen);

    const float starRadius = b.radius > 30 ? 5.5f : 3.5f;
    QRadialGradient star(end, starRadius);
    star.setColorAt(0.0, QColor(255, 250, 235, 235));
    QColor glow = b.tip;
    glow.setAlpha(150);
    star.setColorAt(0.35, glow);
    glow.setAlpha(0);
    star.setColorAt(1.0, glow);
    p.setBrush(star);
    p.drawEllipse(end, starRadius, starRadius);

    // A fainter spark trailing behind some of the stars.
    if (i % 2 == 0) {
      const QPointF trail = along(length * 0.84f);
      QRadialGradient spark(trail, starRadius * 0.6f);
      QColor s = b.tip;
      s.setAlpha(140);
      spark.setColorAt(0.0, s);
      s.setAlpha(0);
      spark.setColorAt(1.0, s);
      p.setBrush(spark);
      p.drawEllipse(trail, starRadius * 0.6f, starRadius * 0.6f);
    }
  }

  QRadialGradient flash(b.centre, b.radius * 0.28f);
  flash.setColorAt(0.0, QColor(255, 246, 220, 200));
  QColor f = b.inner;
  f.setAlpha(90);
  flash.setColorAt(0.4, f);
  f.setAlpha(0);
  flash.setColorAt(1.0, f);
  p.setBrush(flash);
  p.drawEllipse(b.centre, b.radius * 0.28f, b.radius * 0.28f);
  p.restore();
}

// A four-pointed glint with a soft glow, for the sky between the bursts.
void PaintGlint(QPainter& p, QPointF at, float size, QColor colour) {
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setPen(Qt::NoPen);
  QRadialGradient glow(at, size);
  QColor c = colour;
  c.setAlpha(110);
  glow.setColorAt(0.0, c);
  c.setAlpha(0);
  glow.setColorAt(1.0, c);
  p.setBrush(glow);
  p.drawEllipse(at, size, size);
  const float w = size * 0.16f;
  QPainterPath star;
  star.moveTo(at.x(), at.y() - size);
  star.quadTo(at.x() + w, at.y() - w, at.x() + size, at.y());
  star.quadTo(at.x() + w, at.y() + w, at.x(), at.y() + size);
  star.quadTo(at.x() - w, at.y() + w, at.x() - size, at.y());
  star.quadTo(at.x() - w, at.y() - w, at.x(), at.y() - size);
  c.setAlpha(200);
  p.setBrush(c);
  p.drawPath(star);
  p.restore();
}

void PaintFireworks(QImage& stage, Random& random) {
  QPainter p(&stage);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kSupersample, kSupersample);
  p.save();
  p.translate(Middle() - 512.0f, 0);  // the sky of the 4:3 stage, around the same middle

  const QColor gold = Colour(0xffd24a), paleGold = Colour(0xfff0a8), red = Colour(0xff3b3b),
               pink = Colour(0xff78b4), rose = Colour(0xffb0d0), orange = Colour(0xff9a3c);
  // The lowest star of every burst stays above row 192, clear of the name. The big ones open
  // where two swags meet, so the valance hides only a little of them.
  const Burst bursts[] = {
      {{372, 122}, 66, 36, orange, gold, 6},   {{652, 114}, 70, 40, pink, rose, 6},
      {{512, 152}, 34, 24, gold, red, 3},      {{296, 166}, 22, 18, red, paleGold, 3},
      {{738, 170}, 18, 14, gold, pink, 2},     {{266, 112}, 15, 14, pink, rose, 2},
      {{762, 116}, 15, 14, gold, paleGold, 2},
  };
  // Smaller rings inside the big ones, in a second colour.
  const Burst rings[] = {
      {{372, 122}, 32, 22, gold, red, 3},
      {{652, 114}, 36, 24, gold, paleGold, 3},
      {{512, 152}, 16, 12, pink, rose, 2},
  };
  for (const Burst& b : bursts) PaintBurst(p, b, random);
  for (const Burst& b : rings) PaintBurst(p, b, random);

  // Soft out-of-focus lights and glints between the bursts.
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 26; ++i) {
    const QPointF at(random.Uniform(190, 840), random.Uniform(70, 180));
    const float r = random.Uniform(4, 11);
    QRadialGradient bokeh(at, r);
    QColor c = i % 3 == 0 ? gold : (i % 3 == 1 ? pink : orange);
    c.setAlpha(static_cast<int>(random.Uniform(18, 40)));
    bokeh.setColorAt(0.0, c);
    bokeh.setColorAt(0.7, c);
    c.setAlpha(0);
    bokeh.setColorAt(1.0, c);
    p.setBrush(bokeh);
    p.drawEllipse(at, r, r);
  }
  const QPointF glints[] = {{340, 70},  {505, 108}, {690, 78}, {356, 178},
                            {575, 186}, {470, 70},  {690, 160}};
  for (const QPointF& at : glints) {
    PaintGlint(p, at, random.Uniform(5, 8), random.Uniform(0, 1) < 0.5f ? paleGold : rose);
  }
  p.restore();
  if (stageWidth <= kStageWidth) return;

  // The wide stage's sky reaches further out: a burst on either side, between the curtains'
  // edge and the lanterns, and more lights across it.
  const Burst sides[] = {
      {{300, 150}, 46, 30, red, gold, 4},
      {{stageWidth - 292, 138}, 50, 32, gold, pink, 4},
  };
  const Burst sideRings[] = {
      {{300, 150}, 22, 16, gold, paleGold, 2},
      {{stageWidth - 292, 138}, 24, 16, pink, rose, 2},
  };
  for (const Burst& b : sides) PaintBurst(p, b, random);
  for (const Burst& b : sideRings) PaintBurst(p, b, random);
  p.setCompositionMode(QPainter::CompositionMode_Plus);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 16; ++i) {
    const float x =
        i % 2 == 0 ? random.Uniform(200, 360) : random.Uniform(stageWidth - 360, stageWidth - 200);
    const QPointF at(x, random.Uniform(80, 185));
    const float r = random.Uniform(4, 10);
    QRadialGradient bokeh(at, r);
    QColor c = i % 3 == 0 ? gold : (i % 3 == 1 ? pink : orange);
    c.setAlpha(static_cast<int>(random.Uniform(18, 40)));
    bokeh.setColorAt(0.0, c);
    bokeh.setColorAt(0.7, c);
    c.setAlpha(0);
    bokeh.setColorAt(1.0, c);
    p.setBrush(bokeh);
    p.drawEllipse(at, r, r);
  }
  PaintGlint(p, {250, 96}, random.Uniform(5, 8), paleGold);
  PaintGlint(p, {stageWidth - 240, 186}, random.Uniform(5, 8), rose);
}

// Velvet with deep folds; t runs from the screen edge (0) to the curtain's inner edge (1).
Rgb CurtainColour(float t, float y, float phaseShift) {
  static const std::vector<Stop> kVelvet = {
      {0.0f, Hex(0x1c0104)},
      {0.45f, Hex(0x6e0812)},
      {0.85f, Hex(0xb41a26)},
      {1.2f, Hex(0xe04652)},
  };
  const float phase = 2.0f * kPi * (6.5f * t + 0.1f * std::sin(y / 80.0f + 3.0f * t)) + phaseShift;
  const float fold = 0.5f + 0.5f * std::cos(phase);
  float b = 0.28f + 0.6f * std::pow(fold, 1.4f) + 0.22f * std::pow(fold, 10.0f);
  b *= 0.65f + 0.35f * Smoothstep(0.0f, 0.3f, t);                          // into the wings
  b *= 1.0f - 0.35f * std::exp(-std::pow((y - kTieBackY) / 30.0f, 2.0f));  // gathered
  b *= 0.78f + 0.3f * Smoothstep(250.0f, 720.0f, y);                       // lit from below
  b *= 1.0f - 0.25f * Smoothstep(0.93f, 1.0f, t);                          // turning edge
  return Ramp(kVelvet, b);
}

// The valance: swags folded across, darker towards the ceiling, gold cord and fringe below.
// Returns the colour and how much of the pixel it covers.
std::pair<Rgb, float> ValanceColour(float x, float y) {
  static const std::vector<Stop> kVelvet = {
      {0.0f, Hex(0x1e0205)},
      {0.45f, Hex(0x700912)},
      {0.85f, Hex(0xb81c28)},
      {1.2f, Hex(0xe04a54)},
  };
  const float u = std::fmod(x, SwagWidth()) / SwagWidth();
  const float bottom = ValanceBottom(x);
  if (y < bottom) {
    const float v = y / bottom;
    const float fold = 0.5f + 0.5f * std::cos(2.0f * kPi * 3.3f * v + 0.5f);
    float b = 0.3f + 0.6f * std::pow(fold, 1.3f) + 0.2f * std::pow(fold, 9.0f);
    b *= 0.6f + 0.4f * std::sqrt(std::sin(kPi * u));
    b *= 0.45f + 0.55f * Smoothstep(0.0f, 62.0f, y);
    return {Ramp(kVelvet, b), 1.0f};
  }
  static const std::vector<Stop> kGold = {
      {0.0f, Hex(0x6a3c0c)},
      {0.5f, Hex(0xb88424)},
      {1.0f, Hex(0xf6cf5c)},
      {1.2f, Hex(0xfff0b0)},
  };
  const float below = y - bottom;
  if (below < 3.0f) {  // cord
    const float round = std::sin(kPi * below / 3.0f);
    const float twist = 0.5f + 0.5f * std::cos(2.0f * kPi * (x / 7.0f + below / 3.0f));
    return {Ramp(kGold, 0.45f + 0.45f * round + 0.25f * twist * round), 1.0f};
  }
  const float fringeLength = 9.0f + 2.0f * std::cos(2.0f * kPi * x / 10.0f);
  if (below < 3.0f + fringeLength) {
    const float strand = 0.5f + 0.5f * std::cos(2.0f * kPi * x / 5.0f);
    const float shade = 1.0f - 0.45f * (below - 3.0f) / fringeLength;
    const float cover = Clamp01((3.0f + fringeLength - below) * kSupersample);
    return {Ramp(kGold, (0.55f + 0.4f * strand) * shade), cover};
  }
  return {{0, 0, 0}, 0.0f};
}

void PaintDrapery(QImage& stage) {
  ForEachStagePixel(stage, [](float x, float y, Rgb c) {
    // Shadows that the curtains and the valance throw onto the backdrop.
    const float edge = CurtainEdge(y);
    const float fromCurtain = std::min(x - edge, (stageWidth - x) - edge);
    if (fromCurtain > 0 && fromCurtain < 46)
      c = c * (1.0f - 0.55f * std::pow(1 - fromCurtain / 46, 2));
    const float fromValance = y - ValanceBottom(x) - 8.0f;
    if (fromValance > 0 && fromValance < 36)
      c = c * (1.0f - 0.5f * std::pow(1 - fromValance / 36, 2));

    const float leftCover = Clamp01((edge - x) * kSupersample + 0.5f);
    if (leftCover > 0) c = Mix(c, CurtainColour(x / edge, y, 0.0f), leftCover);
    const float mirrored = stageWidth - x;
    const float rightCover = Clamp01((edge - mirrored) * kSupersample + 0.5f);
    if (rightCover > 0) c = Mix(c, CurtainColour(mirrored / edge, y, 0.9f), rightCover);

    const auto [valance, cover] = ValanceColour(x, y);
    if (cover > 0) c = Mix(c, valance, cover);
    return c;
  });
}

QLinearGradient GoldAcross(float left, float right) {
  QLinearGradient g(left, 0, right, 0);
  g.setColorAt(0.0, Colour(0x8a5a14));
  g.setColorAt(0.35, Colour(0xffe08a));
  g.setColorAt(0.6, Colour(0xe0a832));
  g.setColorAt(1.0, Colour(0x7a4a10));
  return g;
}

// A tassel hanging from (x, top): a knot, a cord wrap and a skirt of threads.
void PaintTassel(QPainter& p, float x, float top, float length, QColor threads) {
  const float w = length * 0.34f;
  p.setPen(Qt::NoPen);
  p.setBrush(GoldAcross(x - w * 0.3f, x + w * 0.3f));
  p.drawEllipse(QPointF(x, top + length * 0.1f), w * 0.28f, length * 0.1f);
  QPainterPath skirt;
  skirt.moveTo(x - w * 0.18f, top + length * 0.22f);
  skirt.cubicTo(x - w * 0.3f, top + length * 0.5f, x - w * 0.55f, top + length * 0.85f,
                x - w * 0.5f, top + length);
  skirt.quadTo(x, top + length * 1.06f, x + w * 0.5f, top + length);
  skirt.cubicTo(x + w * 0.55f, top + length * 0.85f, x + w * 0.3f, top + length * 0.5f,
                x + w * 0.18f, top + length * 0.22f);
  skirt.closeSubpath();
  QLinearGradient body(x - w * 0.5f, 0, x + w * 0.5f, 0);
  body.setColorAt(0.0, threads.darker(190));
  body.setColorAt(0.4, threads.lighter(125));
  body.setColorAt(1.0, threads.darker(170));
  p.setBrush(body);
  p.drawPath(skirt);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(threads.darker(220), std::max(0.8f, length * 0.02f)));
  for (float k = -0.3f; k <= 0.31f; k += 0.15f) {
    p.drawLine(QPointF(x + k * w * 0.5f, top + length * 0.35f),
               QPointF(x + k * w * 1.2f, top + length * 0.97f));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(GoldAcross(x - w * 0.25f, x + w * 0.25f));
  p.drawRoundedRect(QRectF(x - w * 0.22f, top + length * 0.2f, w * 0.44f, length * 0.09f),
                    length * 0.03f, length * 0.03f);
}

// A red paper lantern filling `box` from its hanging string to the end of its tassel. `glow`
// lights it from inside, as on the stage.
void PaintLantern(QPainter& p, const QRectF& box, bool glow) {
  const float w = box.width(), h = box.height();
  const float cx = box.center().x();
  const float capTop = box.top() + 0.07f * h;
  const float capH = 0.065f * h;
  const float bodyTop = capTop + capH * 0.7f;
  const float bodyH = 0.56f * h;
  const float bodyBottom = bodyTop + bodyH;
  const float midY = bodyTop + bodyH * 0.5f;

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (glow) {
    QRadialGradient halo(QPointF(cx, midY), w * 1.1f);
    halo.setColorAt(0.0, Colour(0xff6a30, 90));
    halo.setColorAt(0.5, Colour(0xff4020, 30));
    halo.setColorAt(1.0, Colour(0xff4020, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(cx, midY), w * 1.1f, w * 1.1f);
  }

  p.setPen(QPen(Colour(0x7a4a12), std::max(1.0f, 0.03f * w)));
  p.drawLine(QPointF(cx, box.top()), QPointF(cx, capTop + 1));

  auto barrel = [&](float half) {
    QPainterPath path;
    const float a = 0.26f / 0.45f * half, b = 0.51f / 0.45f * half;
    path.moveTo(cx - a, bodyTop);
    path.cubicTo(cx - b, bodyTop + 0.06f * bodyH, cx - b, bodyBottom - 0.06f * bodyH, cx - a,
                 bodyBottom);
    path.lineTo(cx + a, bodyBottom);
    path.cubicTo(cx + b, bodyBottom - 0.06f * bodyH, cx + b, bodyTop + 0.06f * bodyH, cx + a,
                 bodyTop);
    path.closeSubpath();
    return path;
  };
  const QPainterPath body = barrel(0.45f * w);
  QRadialGradient paper(QPointF(cx - 0.1f * w, midY - 0.06f * bodyH), 0.56f * w);
  paper.setColorAt(0.0, glow ? Colour(0xff7a4a) : Colour(0xff5a40));
  paper.setColorAt(0.45, Colour(0xe01c1c));
  paper.setColorAt(0.85, Colour(0xa80c10));
  paper.setColorAt(1.0, Colour(0x7a060a));
  p.setPen(Qt::NoPen);
  p.setBrush(paper);
  p.drawPath(body);

  p.save();
  p.setClipPath(body);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Colour(0x6a0508, 150), std::max(0.9f, 0.022f * w)));
  for (float k : {-0.7f, -0.36f, 0.0f, 0.36f, 0.7f}) {
    const QPainterPath rib = [&] {
      QPainterPath r;
      r.moveTo(cx + k * 0.26f * w, bodyTop);
      r.quadTo(cx + k * 0.66f * w, midY, cx + k * 0.26f * w, bodyBottom);
      return r;
    }();
    p.drawPath(rib);
  }
  p.restore();

  // The character for good fortune, in gold with a dark edge so it holds on the red.
  QFont font("LXGW WenKai");
  font.setBold(true);
  font.setPixelSize(std::max(8, static_cast<int>(bodyH * 0.52f)));
  QPainterPath glyph;
  glyph.addText(0, 0, font, QString::fromUtf8("福"));
  const QRectF gb = glyph.boundingRect();
  glyph.translate(cx - gb.center().x(), midY - gb.center().y());
  QLinearGradient goldFace(0, midY - bodyH * 0.25f, 0, midY + bodyH * 0.25f);
  goldFace.setColorAt(0.0, Colour(0xfff6b0));
  goldFace.setColorAt(1.0, Colour(0xffc838));
  if (bodyH > 60) {
    p.setPen(
        QPen(Colour(0x6a0406, 200), bodyH * 0.03f, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  } else {
    // Small, an edge would only muddy the strokes; a touch of the face colour thickens them.
    p.setPen(QPen(QBrush(goldFace), 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  p.setBrush(goldFace);
  p.drawPath(glyph);

  p.setPen(Qt::NoPen);
  p.setBrush(GoldAcross(cx - 0.2f * w, cx + 0.2f * w));
  p.drawRoundedRect(QRectF(cx - 0.2f * w, capTop, 0.4f * w, capH), capH * 0.3f, capH * 0.3f);
  p.setBrush(GoldAcross(cx - 0.17f * w, cx + 0.17f * w));
  p.drawRoundedRect(QRectF(cx - 0.17f * w, bodyBottom - capH * 0.3f, 0.34f * w, capH), capH * 0.3f,
                    capH * 0.3f);

  const float tasselTop = bodyBottom + capH * 0.7f;
  PaintTassel(p, cx, tasselTop, box.bottom() - tasselTop, Colour(0xd01a1a));
  p.restore();
}

void PaintTieBack(QPainter& p, bool right) {
  p.save();
  if (right) {
    p.translate(stageWidth, 0);
    p.scale(-1, 1);
  }
  const float edge = CurtainEdge(kTieBackY);
  QPainterPath cord;
  cord.moveTo(-4, kTieBackY - 10);
  cord.quadTo(edge * 0.5f, kTieBackY + 12, edge + 4, kTieBackY - 2);
  QLinearGradient g(0, kTieBackY - 8, 0, kTieBackY + 8);
  g.setColorAt(0.0, Colour(0xfff0a0));
  g.setColorAt(0.5, Colour(0xe0a832));
  g.setColorAt(1.0, Colour(0x7a4a10));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QBrush(g), 7, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(cord);
  p.setPen(Qt::NoPen);
  PaintTassel(p, edge - 6, kTieBackY - 2, 74, Colour(0xe8b440));
  p.restore();
}

// ---- flowers

QPainterPath PetalPath(float length, float width) {
  QPainterPath petal;
  petal.moveTo(0, 0);
  petal.cubicTo(-width, -0.3f * length, -0.95f * width, -length, -0.28f * width, -length);
  petal.quadTo(0, -0.9f * length, 0.28f * width, -length);
  petal.cubicTo(0.95f * width, -length, width, -0.3f * length, 0, 0);
  return petal;
}

struct FlowerColours {
  QColor deep, mid, light;
};

// A peony-like flower: rings of notched petals, each ring a little darker towards the heart.
void PaintFlower(QPainter& p, QPointF centre, float r, const FlowerColours& c, float turn) {
  p.save();
  p.translate(centre);
  p.setPen(Qt::NoPen);
  QRadialGradient shadow(QPointF(2, 5), r * 1.2f);
  shadow.setColorAt(0.0, QColor(20, 0, 0, 150));
  shadow.setColorAt(1.0, QColor(20, 0, 0, 0));
  p.setBrush(shadow);
  p.drawEllipse(QPointF(2, 5), r * 1.2f, r * 1.2f);

  struct Ring {
    int petals;
    float length, width, offset, shade;
  };
  const Ring rings[] = {
      {9, 1.0f, 0.44f, 0.0f, 1.0f},
      {8, 0.76f, 0.4f, 20.0f, 0.92f},
      {6, 0.52f, 0.36f, 8.0f, 0.82f},
      {5, 0.32f, 0.34f, 30.0f, 0.74f},
  };
  for (const Ring& ring : rings) {
    const QPainterPath petal = PetalPath(ring.length * r, ring.width * r);
    QRadialGradient fill(QPointF(0, 0), ring.length * r);
    fill.setColorAt(0.0, c.deep);
    fill.setColorAt(0.5, c.mid.darker(static_cast<int>(100 / ring.shade)));
    fill.setColorAt(1.0, c.light.darker(static_cast<int>(100 / ring.shade)));
    for (int i = 0; i < ring.petals; ++i) {
      p.save();
      p.rotate(turn + ring.offset + i * 360.0f / ring.petals);
      p.setBrush(fill);
      p.setPen(QPen(QColor(c.deep.red(), c.deep.green(), c.deep.blue(), 120), r * 0.03f));
      p.drawPath(petal);
      p.restore();
    }
  }
  QRadialGradient heart(QPointF(-r * 0.03f, -r * 0.03f), r * 0.16f);
  heart.setColorAt(0.0, Colour(0xfff4b0));
  heart.setColorAt(0.7, Colour(0xf0b030));
  heart.setColorAt(1.0, Colour(0xa06010));
  p.setPen(Qt::NoPen);
  p.setBrush(heart);
  p.drawEllipse(QPointF(0, 0), r * 0.15f, r * 0.15f);
  p.restore();
}

// A plum blossom: five round petals and a red heart.
void PaintBlossom(QPainter& p, QPointF centre, float r, float turn) {
  p.save();
  p.translate(centre);
  p.rotate(turn);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) {
    const float a = i * 2.0f * kPi / 5.0f;
    const QPointF at(0.52f * r * std::sin(a), -0.52f * r * std::cos(a));
    QRadialGradient petal(at * 0.4, r * 0.62f);
    petal.setColorAt(0.0, Colour(0xfff0f4));
    petal.setColorAt(0.6, Colour(0xffb6cc));
    petal.setColorAt(1.0, Colour(0xe86a96));
    p.setBrush(petal);
    p.drawEllipse(at, r * 0.5f, r * 0.5f);
  }
  p.setBrush(Colour(0xc81e3c));
  p.drawEllipse(QPointF(0, 0), r * 0.22f, r * 0.22f);
  p.setBrush(Colour(0xffd860));
  for (int i = 0; i < 5; ++i) {
    const float a = (i + 0.5f) * 2.0f * kPi / 5.0f;
    p.drawEllipse(QPointF(0.3f * r * std::sin(a), -0.3f * r * std::cos(a)), r * 0.07f, r * 0.07f);
  }
  p.restore();
}

void PaintLeaf(QPainter& p, QPointF base, float length, float angle) {
  p.save();
  p.translate(base);
  p.rotate(angle);
  const float w = length * 0.42f;
  QPainterPath leaf;
  leaf.moveTo(0, 0);
  leaf.cubicTo(w, -0.25f * length, 0.7f * w, -0.8f * length, 0, -length);
  leaf.cubicTo(-0.7f * w, -0.8f * length, -w, -0.25f * length, 0, 0);
  QLinearGradient g(-w, 0, w, 0);
  g.setColorAt(0.0, Colour(0x123a1c));
  g.setColorAt(0.5, Colour(0x2e7434));
  g.setColorAt(1.0, Colour(0x164620));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(leaf);
  p.setPen(QPen(Colour(0x5aa050, 150), length * 0.035f));
  p.drawLine(QPointF(0, -length * 0.05f), QPointF(0, -length * 0.85f));
  p.restore();
}

// A branch of plum blossom rising from a bottom corner, in front of the curtain.
void PaintBranch(QPainter& p, bool right, Random& random) {
  p.save();
  if (right) {
    p.translate(stageWidth, 0);
    p.scale(-1, 1);
  }
  QPainterPath branch;
  branch.moveTo(30, 728);
  branch.cubicTo(100, 690, 160, 640, 262, 614);
  QPainterPath twig;
  twig.moveTo(150, 650);
  twig.quadTo(170, 620, 160, 588);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Colour(0x2a1410), 7, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(branch);
  p.setPen(QPen(Colour(0x2a1410), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(twig);
  p.setPen(QPen(Colour(0x5a3020, 160), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(branch.translated(-1, -1.5));
  for (float t : {0.35f, 0.55f, 0.72f, 0.88f, 1.0f}) {
    PaintBlossom(p,
                 branch.pointAtPercent(t) + QPointF(random.Uniform(-6, 6), random.Uniform(-8, 2)),
                 random.Uniform(11, 15), random.Uniform(0, 72));
  }
  for (float t : {0.5f, 1.0f}) {
    PaintBlossom(p, twig.pointAtPercent(t) + QPointF(random.Uniform(-4, 4), 0),
                 random.Uniform(10, 13), random.Uniform(0, 72));
  }
  p.restore();
}

void PaintGarland(QPainter& p, Random& random) {
  const FlowerColours palettes[] = {
      {Colour(0x6a0410), Colour(0xd01c2a), Colour(0xff7a70)},  // red
      {Colour(0x8a1448), Colour(0xe8508a), Colour(0xffc8de)},  // pink
      {Colour(0x8a3c06), Colour(0xf0a020), Colour(0xffe8a0)},  // gold
  };
  struct Flower {
    QPointF at;
    float radius;
    int palette;
  };
  std::vector<Flower> back, front;
  // The wide stage holds a few more along its bottom edge, as close together.
  const float more = stageWidth - kStageWidth;
  const int backFlowers = 14 + static_cast<int>(std::ceil(more / 76));
  const int frontFlowers = 13 + static_cast<int>(std::ceil(more / 86));
  const int blossoms = 12 + static_cast<int>(std::ceil(more / 82));
  for (int i = 0; i < backFlowers; ++i) {
    back.push_back({{20 + i * 76 + random.Uniform(-8, 8), 708 + random.Uniform(-6, 6)},
                    random.Uniform(24, 30),
                    (i + 1) % 3});
  }
  for (int i = 0; i < frontFlowers; ++i) {
    front.push_back({{-6 + i * 86 + random.Uniform(-8, 8), 752 + random.Uniform(-5, 5)},
                     random.Uniform(36, 44),
                     i % 3});
  }
  // The corners hold a fuller bunch.
  front.push_back({{50, 690}, 40, 0});
  front.push_back({{stageWidth - 50, 690}, 40, 1});

  for (const Flower& f : back) {
    for (int k = 0; k < 2; ++k) {
      PaintLeaf(p, f.at, f.radius * 1.5f, (k == 0 ? -60.0f : 55.0f) + random.Uniform(-15, 15));
    }
  }
  for (const Flower& f : front) {
    for (int k = 0; k < 3; ++k) {
      PaintLeaf(p, f.at, f.radius * 1.6f, -80.0f + k * 80.0f + random.Uniform(-15, 15));
    }
  }
  for (const Flower& f : back) {
    PaintFlower(p, f.at, f.radius, palettes[f.palette], random.Uniform(0, 40));
  }
  for (int i = 0; i < blossoms; ++i) {
    PaintBlossom(p, {58 + i * 82 + random.Uniform(-6, 6), 690 + random.Uniform(-6, 6)},
                 random.Uniform(10, 13), random.Uniform(0, 72));
  }
  for (const Flower& f : front) {
    PaintFlower(p, f.at, f.radius, palettes[f.palette], random.Uniform(0, 40));
  }
}

void PaintStageDecorations(QImage& stage, Random& random) {
  QPainter p(&stage);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kSupersample, kSupersample);

  // Where two swags meet hangs a tassel, or, over the stage's corners, a lantern lit from inside.
  for (int k = 0; k <= Swags(); ++k) {
    const float x = k * SwagWidth();
    if (k == 1 || k == Swags() - 1) {
      PaintLantern(p, QRectF(x - 32, 52, 64, 142), true);
    } else {
      PaintTassel(p, x, 50, 50, Colour(0xe8b440));
    }
  }
  PaintTieBack(p, false);
  PaintTieBack(p, true);
  PaintBranch(p, false, random);
  PaintBranch(p, true, random);
  PaintGarland(p, random);
}

// The rows the name and the remark are written on are kept calm: a soft darker band across the
// whole width takes the edge off the curtains' sheen there.
void CalmTextBands(QImage& stage) {
  ForEachStagePixel(stage, [](float x, float y, Rgb c) {
    const float band = Smoothstep(kTextTop - 8, kTextTop + 40, y) *
                       (1.0f - Smoothstep(kTextBottom - 40, kTextBottom + 10, y));
    const float dx = (x - Middle()) / Middle();
    return c * (1.0f - band * (0.16f + 0.1f * dx * dx));
  });
}

// The stage `width` units wide (kStageWidth or kWideStageWidth) and 768 high, saved at `size`.
QImage MakeStage(float width, QSize size, std::uint32_t seed) {
  stageWidth = width;
  Random random(seed);
  QImage stage(static_cast<int>(std::lround(width * kSupersample)), kStageHeight * kSupersample,
               QImage::Format_ARGB32_Premultiplied);
  PaintBackdrop(stage);
  PaintFireworks(stage, random);
  PaintDrapery(stage);
  PaintStageDecorations(stage, random);
  CalmTextBands(stage);
  return stage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

// ---------------------------------------------------------------------------------------------
// The settings window's pictures and the program's icon.

QImage MakeSampleList() {
  QImage image(220, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Colour(0x8a8a8a));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const QRectF title(1, 1, 218, 18);
  QLinearGradient bar(0, title.top(), 0, title.bottom());
  bar.setColorAt(0.0, Colour(0xfbf7f0));
  bar.setColorAt(1.0, Colour(0xe6ded2));
  p.fillRect(title, bar);

  // A page with a folded corner as the window's little icon.
  p.setPen(QPen(Colour(0x5a6a80), 1));
  p.setBrush(Colour(0xffffff));
  QPainterPath page;
  page.moveTo(5.5, 4.5);
  page.lineTo(12.5, 4.5);
  page.lineTo(15.5, 7.5);
  page.lineTo(15.5, 15.5);
  page.lineTo(5.5, 15.5);
  page.closeSubpath();
  p.drawPath(page);
  p.setPen(QPen(Colour(0x6a8ac0), 1));
  for (float y : {9.5f, 11.5f, 13.5f}) p.drawLine(QPointF(7.5, y), QPointF(13.5, y));

  QFont titleFont("WenQuanYi Zen Hei");
  titleFont.setPixelSize(12);
  p.setFont(titleFont);
  p.setPen(Colour(0x2a2a2a));
  p.drawText(QRectF(20, 1, 120, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8("名单.txt"));

  // Minimise, maximise and close.
  p.setPen(QPen(Colour(0x404040), 1.2));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(170, 10.5), QPointF(177, 10.5));
  p.drawRect(QRectF(186.5, 6.5, 6, 6));
  p.drawLine(QPointF(203, 6), QPointF(210, 13));
  p.drawLine(QPointF(210, 6), QPointF(203, 13));

  const QRectF text(1, 19, 218, 80);
  p.fillRect(text, Colour(0xffffff));
  p.setPen(QPen(Colour(0xd0c8bc), 1));
  p.drawLine(QPointF(1, 19.5), QPointF(219, 19.5));

  // A slim scroll bar on the right.
  p.fillRect(QRectF(209, 20, 10, 79), Colour(0xf0ece6));
  p.fillRect(QRectF(211, 22, 6, 30), Colour(0xc4bcb0));

  QFont listFont("WenQuanYi Zen Hei");
  listFont.setPixelSize(13);
  p.setFont(listFont);
  p.setPen(Colour(0x1a1a1a));
  for (int i = 0; i < 4; ++i) {
    p.drawText(QRectF(6, 22 + i * 19, 200, 19), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(kSampleEntrants[i]));
  }
  // The caret at the end of the last line.
  const QFontMetricsF metrics(listFont);
  const float caretX = 6 + metrics.horizontalAdvance(QString::fromUtf8(kSampleEntrants[3])) + 1.5f;
  p.setPen(QPen(Colour(0x1a1a1a), 1));
  p.drawLine(QPointF(caretX, 22 + 3 * 19 + 3), QPointF(caretX, 22 + 4 * 19 - 3));
  return image;
}

QImage MakeLantern() {
  QImage image(60, 65, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  PaintLantern(p, QRectF(4, 0, 52, 65), false);
  return image;
}

// A prize rosette: red ribbons below a red medal with a gold rim and a gold 奖.
QImage MakeIcon() {
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);

  const QPointF centre(128, 110);
  for (int side : {-1, 1}) {
    QPainterPath ribbon;
    ribbon.moveTo(centre.x() + side * 10, centre.y() + 40);
    ribbon.lineTo(centre.x() + side * 66, centre.y() + 48);
    ribbon.lineTo(centre.x() + side * 88, 250);
    ribbon.lineTo(centre.x() + side * 64, 232);
    ribbon.lineTo(centre.x() + side * 46, 246);
    ribbon.closeSubpath();
    QLinearGradient g(centre.x(), 140, centre.x() + side * 80, 250);
    g.setColorAt(0.0, Colour(0x8a0a10));
    g.setColorAt(1.0, Colour(0xd42028));
    p.setBrush(g);
    p.setPen(QPen(Colour(0xf0c040), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(ribbon);
  }

  p.setPen(Qt::NoPen);
  QRadialGradient rim(centre - QPointF(30, 30), 140);
  rim.setColorAt(0.0, Colour(0xfff2a8));
  rim.setColorAt(0.5, Colour(0xf0b830));
  rim.setColorAt(1.0, Colour(0x9a6210));
  p.setBrush(rim);
  p.drawEllipse(centre, 104, 104);
  p.setBrush(Colour(0x7a4a0c));
  p.drawEllipse(centre, 90, 90);
  QRadialGradient medal(centre - QPointF(24, 28), 120);
  medal.setColorAt(0.0, Colour(0xff4a3a));
  medal.setColorAt(0.55, Colour(0xd41c22));
  medal.setColorAt(1.0, Colour(0x8a0a10));
  p.setBrush(medal);
  p.drawEllipse(centre, 87, 87);

  QFont font("WenQuanYi Zen Hei");
  font.setPixelSize(128);
  font.setBold(true);
  QPainterPath glyph;
  glyph.addText(0, 0, font, QString::fromUtf8("奖"));
  const QRectF gb = glyph.boundingRect();
  glyph.translate(centre.x() - gb.center().x(), centre.y() - gb.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(Colour(0x4a0206, 170));
  p.setPen(QPen(Colour(0x4a0206, 170), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(glyph.translated(3, 4));
  QLinearGradient gold(0, centre.y() - 60, 0, centre.y() + 60);
  gold.setColorAt(0.0, Colour(0xfff6b8));
  gold.setColorAt(0.5, Colour(0xffd440));
  gold.setColorAt(1.0, Colour(0xf0a820));
  p.setBrush(gold);
  // Broad strokes, so the character still reads when the icon is shown at 32 pixels.
  p.setPen(QPen(QBrush(gold), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(glyph);
  return image;
}

// ---------------------------------------------------------------------------------------------
// Writing the files.

bool Save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  QImageWriter writer(path, format);
  if (quality >= 0) writer.setQuality(quality);
  writer.setProgressiveScanWrite(false);
  if (!writer.write(image)) {
    std::fprintf(stderr, "make-artwork: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
  }
  return true;
}

bool WriteSampleList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "make-artwork: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
  }
  std::string text;
  for (const char* line : kSampleEntrants) text += std::string(line) + "\n";
  return file.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
}

// The stage as the audience sees it: stretched to the screen, with the labels where the draw
// screen puts them (name at H/2 - 150, remark at H/2 + 50, key hint at W - 300), or, with
// `nameTop` given, with the name and the remark that many rows from the top.
QImage StageOnScreen(const QImage& stage, int width, int height, int nameTop = -1) {
  if (nameTop < 0) nameTop = height / 2 - 150;
  QImage screen = stage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&screen);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QColor(255, 255, 0));
  QFont name("LXGW WenKai");
  name.setPixelSize(173);
  p.setFont(name);
  p.drawText(QRect(0, nameTop, width, 182), Qt::AlignCenter, QString::fromUtf8("林晓明"));
  QFont remark("WenQuanYi Zen Hei");
  remark.setPixelSize(64);
  remark.setBold(true);
  p.setFont(remark);
  p.drawText(QRect(0, nameTop + 200, width, 81), Qt::AlignCenter,
             QString::fromUtf8("市场部 销售经理"));
  QFont hint("WenQuanYi Zen Hei");
  hint.setPixelSize(21);
  hint.setBold(true);
  p.setFont(hint);
  p.drawText(QRect(width - 300, 10, 379, 31), Qt::AlignCenter,
             QString::fromUtf8("空格开始/结束    ESC关闭软件"));
  return screen;
}

QImage Enlarged(const QImage& image, int factor, QColor backdrop) {
  QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(backdrop);
  QPainter(&canvas).drawImage(0, 0, image);
  return canvas.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// How calm the text rows are: the brightest backdrop and how much of it is gold or yellow.
void PrintTextRowFacts(const QImage& stage) {
  auto luminance = [](QRgb c) {
    auto lin = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
  };
  struct Region {
    const char* name;
    QRect rect;
  };
  const int w = stage.width(), h = stage.height();
  const Region regions[] = {{"name rows", QRect(0, h / 2 - 150, w, 182)},
                            {"remark rows", QRect(0, h / 2 + 50, w, 81)},
                            {"key hint", QRect(w - 300, 0, 300, 42)}};
  for (const Region& r : regions) {
    double brightest = 0, sum = 0;
    int yellowish = 0, count = 0;
    for (int y = r.rect.top(); y <= r.rect.bottom(); ++y) {
      for (int x = r.rect.left(); x <= r.rect.right(); ++x) {
        const QRgb c = stage.pixel(x, y);
        const double l = luminance(c);
        brightest = std::max(brightest, l);
        sum += l;
        ++count;
        if (qGreen(c) > 150 && qRed(c) > 180) ++yellowish;
      }
    }
    const double mean = sum / count;
    std::printf(
        "%-20s mean luminance %.3f, brightest %.3f, contrast of yellow at brightest "
        "%.1f:1, gold-ish pixels %d\n",
        r.name, mean, brightest, (0.9278 + 0.05) / (brightest + 0.05), yellowish);
  }
}

bool WritePreviews(const QImage& stage, const QImage& wideStage, const QImage& sampleList,
                   const QImage& lantern, const QImage& icon, const QString& folder) {
  QDir().mkpath(folder);
  bool ok = true;
  ok &= Save(stage, folder + "/stage.png", "png");
  for (QSize size : {QSize(1024, 768), QSize(800, 600), QSize(1280, 1024)}) {
    const QString name =
        QString("%1/stage-%2x%3.png").arg(folder).arg(size.width()).arg(size.height());
    ok &= Save(StageOnScreen(stage, size.width(), size.height()), name, "png");
  }
  for (QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(3840, 2160), QSize(1920, 1200)}) {
    const QString name =
        QString("%1/stage-16x9-%2x%3.png").arg(folder).arg(size.width()).arg(size.height());
    ok &= Save(StageOnScreen(wideStage, size.width(), size.height()), name, "png");
  }
  // The name on the rows it takes at 1024 x 768, on a larger screen.
  ok &= Save(StageOnScreen(wideStage, 1920, 1080, 234),
             folder + "/stage-16x9-1920x1080-rows234.png", "png");
  const QColor cream = Colour(0xfff6e5);
  ok &= Save(Enlarged(sampleList, 4, cream), folder + "/sample-list-x4.png", "png");
  ok &= Save(Enlarged(lantern, 6, cream), folder + "/lantern-x6.png", "png");
  for (int size : {16, 32, 48}) {
    const QImage small = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ok &= Save(Enlarged(small, 256 / size, Colour(0xf0f0f0)),
               QString("%1/icon-%2-x%3.png").arg(folder).arg(size).arg(256 / size), "png");
  }
  ok &= Save(Enlarged(icon, 1, Colour(0x303030)), folder + "/icon-on-dark.png", "png");
  std::printf("4:3 stage at 1024 x 768:\n");
  PrintTextRowFacts(stage);
  std::printf("16:9 stage at 1920 x 1080:\n");
  PrintTextRowFacts(wideStage);
  return ok;
}

int Run(const QStringList& args) {
  QString folder = QString::fromUtf8(TOVRANI_ASSETS_DIR);
  QString previewFolder;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--preview" && i + 1 < args.size()) {
      previewFolder = args[++i];
    } else if (args[i].startsWith("-")) {
      std::fprintf(stderr, "usage: make-artwork [FOLDER] [--preview PREVIEW_FOLDER]\n");
      return 2;
    } else {
      folder = args[i];
    }
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "make-artwork: cannot make the folder %s\n", qPrintable(folder));
    return 1;
  }

  const QImage stage = MakeStage(kStageWidth, QSize(1024, 768), 0x7a5e2024u);
  const QImage wideStage = MakeStage(kWideStageWidth, QSize(1920, 1080), 0x7a5e1609u);
  const QImage sampleList = MakeSampleList();
  const QImage lantern = MakeLantern();
  const QImage icon = MakeIcon();
  bool ok = Save(stage, folder + "/stage.jpg", "jpeg", 92);
  ok &= Save(wideStage, folder + "/stage-16x9.jpg", "jpeg", 92);
  ok &= Save(sampleList.convertToFormat(QImage::Format_RGB32), folder + "/sample-list.png", "png");
  ok &= Save(lantern, folder + "/lantern.png", "png");
  ok &= Save(icon, folder + "/icon.png", "png");
  ok &= WriteSampleList(folder + QString::fromUtf8("/抽奖名单示例.txt"));
  if (!previewFolder.isEmpty())
    ok &= WritePreviews(stage, wideStage, sampleList, lantern, icon, previewFolder);
  if (ok) std::printf("make-artwork: wrote the artwork to %s\n", qPrintable(folder));
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  // The artwork needs fonts but no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return tovrani::Run(QGuiApplication::arguments());
}
