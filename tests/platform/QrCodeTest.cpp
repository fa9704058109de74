#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <string>

#include "platform/QrCode.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

const QString kAddress = QStringLiteral("http://192.168.31.7:8080/");

// The device pixels of one module, measured on the image: the top-left finder pattern's first
// row is a run of 7 dark modules.
int MeasuredModule(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) != 0) continue;
      int run = 0;
      while (x + run < image.width() && qGray(image.pixel(x + run, y)) == 0) ++run;
      return run % 7 == 0 ? run / 7 : 0;
    }
  }
  return 0;
}

struct Scale {
  qreal ratio;
  int mostDevicePixels;
};

class QrCodeAtScale : public testing::TestWithParam<Scale> {};

TEST_P(QrCodeAtScale, ModulesAreWholeDevicePixelsAsLargeAsFit) {
  const Scale scale = GetParam();
  const QImage image = RenderQrCode(kAddress, scale.mostDevicePixels, scale.ratio);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.devicePixelRatio(), scale.ratio);
  const int side = QrCodeSide(kAddress);
  const int module = MeasuredModule(image);
  ASSERT_GT(module, 0);
  EXPECT_EQ(image.width(), side * module);
  EXPECT_EQ(image.height(), side * module);
  EXPECT_LE(image.width(), scale.mostDevicePixels);
  EXPECT_GT(side * (module + 1), scale.mostDevicePixels) << "a larger module would fit";
  // Every module is one colour, black or white, edge to edge: no grey at a module's border.
  for (int my = 0; my < side; ++my) {
    for (int mx = 0; mx < side; ++mx) {
      const int colour = qGray(image.pixel(mx * module, my * module));
      ASSERT_TRUE(colour == 0 || colour == 255) << "module " << mx << "," << my;
      for (int y = my * module; y < (my + 1) * module; ++y)
        for (int x = mx * module; x < (mx + 1) * module; ++x)
          ASSERT_EQ(qGray(image.pixel(x, y)), colour) << "pixel " << x << "," << y;
    }
  }
}

TEST_P(QrCodeAtScale, QuietZoneIsWhite) {
  const Scale scale = GetParam();
  const QImage image = RenderQrCode(kAddress, scale.mostDevicePixels, scale.ratio);
  ASSERT_FALSE(image.isNull());
  const int quiet = kQrQuietModules * MeasuredModule(image);
  ASSERT_GT(quiet, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool inQuietZone =
          x < quiet || y < quiet || x >= image.width() - quiet || y >= image.height() - quiet;
      if (inQuietZone) {
        ASSERT_EQ(qGray(image.pixel(x, y)), 255) << "pixel " << x << "," << y;
      }
    }
  }
  // The finder pattern begins right where the quiet zone ends.
  EXPECT_EQ(qGray(image.pixel(quiet, quiet)), 0);
}

// The same logical size on a screen at 100% and one at 200%, and a room that is no whole
// multiple of the code's side.
INSTANTIATE_TEST_SUITE_P(Scales, QrCodeAtScale,
                         testing::Values(Scale{1.0, 300}, Scale{2.0, 600}, Scale{1.0, 37},
                                         Scale{2.0, 299}));

TEST(QrCode, TooLongTextOrTooLittleRoomGivesNoImage) {
  // Past the largest QR code's 2331 bytes at medium error correction.
  const QString tooLong(3000, QLatin1Char('x'));
  EXPECT_EQ(QrCodeSide(tooLong), 0);
  EXPECT_TRUE(RenderQrCode(tooLong, 4000, 1.0).isNull());
  // Not one device pixel for each module and the quiet zone.
  const int side = QrCodeSide(kAddress);
  EXPECT_TRUE(RenderQrCode(kAddress, side - 1, 1.0).isNull());
  EXPECT_FALSE(RenderQrCode(kAddress, side, 1.0).isNull());
  EXPECT_TRUE(RenderQrCode(kAddress, 0, 1.0).isNull());
}

TEST(QrCode, ModulePixelsAreTheLargestWholeNumberThatFits) {
  struct Case {
    int side, most, expected;
  };
  for (const Case c : {Case{29, 290, 10}, Case{29, 289, 9}, Case{29, 29, 1}, Case{29, 28, 0},
                       Case{0, 100, 0}, Case{29, -5, 0}})
    EXPECT_EQ(QrModulePixels(c.side, c.most), c.expected) << c.side << " in " << c.most;
}

// zbarimg (zbar-tools) reads the code as a phone's camera app would; the Windows tests run
// under Wine, which cannot start it.
TEST(QrCode, ReadsBackAsTheSameText) {
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const TempFolder folder("qrcode");
  const QString texts[] = {kAddress, QStringLiteral("http://10.0.0.12:18080/checkin?evening=2026"),
                           QStringLiteral("http://192.168.1.5:8080/签到?桌=3")};
  for (const QString& text : texts) {
    for (const qreal ratio : {1.0, 2.0}) {
      const QImage image = RenderQrCode(text, int(200 * ratio), ratio);
      ASSERT_FALSE(image.isNull());
      const QString file = QString::fromStdString((folder.Path() / "code.png").string());
      ASSERT_TRUE(image.save(file));
      QProcess zbar;
      zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), file});
      ASSERT_TRUE(zbar.waitForFinished(30000));
      EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text)
          << "at scale " << ratio;
    }
  }
}

}  // namespace
}  // namespace tovrani
