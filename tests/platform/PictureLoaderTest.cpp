#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/PictureLoader.h"
#include "platform/TextCodec.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

// --- Writing test pictures with Qt's JPEG writer ---------------------------------------------

// The byte offset of the first marker `code` (walking the segments from SOI), or -1.
qsizetype FindMarker(const QByteArray& jpeg, unsigned char code) {
  qsizetype at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    if (uchar(jpeg[at + 1]) == code) return at;
    at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
  }
  return -1;
}

// `app1`: the payload of an APP1 marker, when not empty.
QByteArray EncodeJpeg(const QImage& image, int quality = 95, bool progressive = false,
                      const QByteArray& app1 = {}) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  if (!app1.isEmpty()) {
    // After the JFIF marker, where cameras put their EXIF block too.
    const qsizetype app0 = FindMarker(jpeg, 0xE0);
    const qsizetype at =
        app0 < 0 ? 2 : app0 + 2 + qFromBigEndian<quint16>(jpeg.constData() + app0 + 2);
    char length[2];
    qToBigEndian(quint16(app1.size() + 2), length);
    jpeg.insert(at, QByteArray("\xff\xe1", 2) + QByteArray(length, 2) + app1);
  }
  return jpeg;
}

QImage Filled(int width, int height, QRgb colour = qRgb(200, 120, 40),
              QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

// Smooth gradients with noise, which compress like a photo: the entropy-coded data is spread
// evenly over the picture, so cutting the file in two cuts the picture in two.
QImage PhotoLike(int width, int height, unsigned seed) {
  std::mt19937 noise(seed);
  std::uniform_int_distribution<int> jitter(-20, 20);
  const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y,
                     qRgb(clamp(x + jitter(noise)), clamp(y + jitter(noise)),
                          clamp((x + y) / 2 + jitter(noise))));
    }
  }
  return image;
}

// An APP1 payload holding an EXIF block whose first IFD has `entries` (tag, type, value).
struct IfdEntry {
  quint16 tag;
  quint16 type;
  quint32 value;
};

QByteArray ExifPayload(bool littleEndian, const std::vector<IfdEntry>& entries) {
  QByteArray tiff;
  const auto put16 = [&](quint16 v) {
    char b[2];
    littleEndian ? qToLittleEndian(v, b) : qToBigEndian(v, b);
    tiff.append(b, 2);
  };
  const auto put32 = [&](quint32 v) {
    char b[4];
    littleEndian ? qToLittleEndian(v, b) : qToBigEndian(v, b);
    tiff.append(b, 4);
  };
  tiff.append(littleEndian ? "II" : "MM");
  put16(42);
  put32(8);
  put16(quint16(entries.size()));
  for (const IfdEntry& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(1);
    if (e.type == 3) {  // a SHORT sits in the first two bytes of the value field
      put16(quint16(e.value));
      put16(0);
    } else {
      put32(e.value);
    }
  }
  put32(0);
  return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray OrientationPayload(int orientation, bool littleEndian = true) {
  return ExifPayload(littleEndian, {{0x0112, 3, quint32(orientation)}});
}

QByteArray Fixture(const char* file) {
  QFile fixture(QStringLiteral(TOVRANI_TEST_DATA "/pictures/") + QString::fromUtf8(file));
  EXPECT_TRUE(fixture.open(QIODevice::ReadOnly)) << file;
  return fixture.readAll();
}

::testing::AssertionResult ColourNear(QRgb actual, QRgb expected, int tolerance = 16) {
  const int dr = std::abs(qRed(actual) - qRed(expected));
  const int dg = std::abs(qGreen(actual) - qGreen(expected));
  const int db = std::abs(qBlue(actual) - qBlue(expected));
  if (dr <= tolerance && dg <= tolerance && db <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "colour (" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual)
         << ") is not near (" << qRed(expected) << ", " << qGreen(expected) << ", "
         << qBlue(expected) << ")";
}

class PictureFolder {
 public:
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

// --- Every kind of JPEG, and BMP, decodes to the right colours ------------------------------

// Four 32 × 32 quadrants (top left, top right, bottom left, bottom right) and the colour each
// should show. The files were written with libjpeg's compressor, from the samples named:
// Qt's writer makes neither CMYK nor YCCK.
struct KindCase {
  const char* name;
  const char* file;
  std::array<QRgb, 4> expected;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PictureLoaderKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(PictureLoaderKindTest, DecodesToTheRightColours) {
  const KindCase& c = GetParam();
  const QString path = QStringLiteral(TOVRANI_TEST_DATA "/pictures/") + QString::fromUtf8(c.file);

  for (const QImage& image : {LoadPicture(path), LoadPictureData(Fixture(c.file), path)}) {
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    const QPoint centres[] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
    for (std::size_t q = 0; q < 4; ++q) {
      EXPECT_TRUE(ColourNear(image.pixel(centres[q]), c.expected[q])) << "quadrant " << q;
    }
  }
}

constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080;

const KindCase kKindCases[] = {
    // RGB samples (255,0,0) (0,255,0) (0,0,255) (128,128,128).
    {"Baseline", "quadrants-baseline.jpg", {kRed, kGreen, kBlue, kGrey}},
    {"Progressive", "quadrants-progressive.jpg", {kRed, kGreen, kBlue, kGrey}},
    // Grey samples 40, 100, 160, 220.
    {"Grayscale",
     "quadrants-grayscale.jpg",
     {qRgb(40, 40, 40), qRgb(100, 100, 100), qRgb(160, 160, 160), qRgb(220, 220, 220)}},
    // As Photoshop writes them: the Adobe marker, and 255 meaning no ink; CMYK samples
    // (255,0,0,255) (0,255,0,255) (0,0,255,255) (255,255,255,128). The grey is black ink
    // alone, which checks that K darkens the other three.
    {"AdobeCmyk", "quadrants-adobe-cmyk.jpg", {kRed, kGreen, kBlue, kGrey}},
    {"AdobeYcck", "quadrants-adobe-ycck.jpg", {kRed, kGreen, kBlue, kGrey}},
    {"ProgressiveAdobeCmyk", "quadrants-progressive-adobe-cmyk.jpg", {kRed, kGreen, kBlue, kGrey}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, PictureLoaderKindTest, testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

QByteArray EncodeBmp(const QImage& image) {
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "BMP"));
  return bmp;
}

TEST(PictureLoaderTest, ReadsBmpThroughQt) {
  QImage source(40, 30, QImage::Format_RGB32);
  source.fill(Qt::white);
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) source.setPixel(x, y, kRed);
  }
  const QByteArray bmp = EncodeBmp(source);
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("stage.bmp"), bmp);

  for (const QImage& image : {LoadPicture(path), LoadPictureData(bmp, QStringLiteral("x.bmp"))}) {
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(5, 5), kRed);
    EXPECT_EQ(image.pixel(35, 25), 0xffffffffu);
  }
}

TEST(PictureLoaderTest, BmpIsReducedToCoverTheStage) {
  const QByteArray bmp = EncodeBmp(Filled(400, 300, kBlue));
  const QImage image = LoadPictureData(bmp, QStringLiteral("big.bmp"), QSize(100, 50));
  EXPECT_EQ(image.size(), QSize(100, 75));
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_TRUE(ColourNear(image.pixel(50, 37), kBlue));
}

TEST(PictureLoaderTest, ReadsPngReducedAndOpaque) {
  // Half of it transparent: the stage shows that part black.
  QImage source(400, 300, QImage::Format_ARGB32);
  source.fill(QColor(0, 0, 255));
  for (int y = 0; y < 300; ++y)
    for (int x = 200; x < 400; ++x) source.setPixel(x, y, qRgba(0, 0, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(source.save(&buffer, "PNG"));
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("stage.png"), png);
  for (const QImage& image : {LoadPicture(path, QSize(100, 50)),
                              LoadPictureData(png, QStringLiteral("x.png"), QSize(100, 50))}) {
    EXPECT_EQ(image.size(), QSize(100, 75));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_TRUE(ColourNear(image.pixel(20, 37), kBlue));
    EXPECT_TRUE(ColourNear(image.pixel(80, 37), qRgb(0, 0, 0)));
  }
}

// A BMP header (24 bits a pixel) claiming `width` × `height`, and a few bytes of pixels.
QByteArray BmpClaiming(qint32 width, qint32 height, QByteArray pixels = QByteArray(64, '\0')) {
  QByteArray bmp = QByteArray(54, '\0') + pixels;
  char* b = bmp.data();
  b[0] = 'B';
  b[1] = 'M';
  qToLittleEndian<quint32>(quint32(bmp.size()), b + 2);
  qToLittleEndian<quint32>(54, b + 10);
  qToLittleEndian<quint32>(40, b + 14);
  qToLittleEndian<qint32>(width, b + 18);
  qToLittleEndian<qint32>(height, b + 22);
  qToLittleEndian<quint16>(1, b + 26);
  qToLittleEndian<quint16>(24, b + 28);
  return bmp;
}

TEST(PictureLoaderTest, ReadsTopDownBmp) {
  // 2 × 2, rows stored top first (negative height), each row blue-green-red and padded to 8.
  const QByteArray pixels = QByteArray::fromHex("0000ff0000ff0000ff000000ff000000");
  const QImage image = LoadPictureData(BmpClaiming(2, -2, pixels), QStringLiteral("top.bmp"));
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixel(1, 0), kRed);
  EXPECT_EQ(image.pixel(0, 1), kBlue);
}

// Qt's own limit (128 MB in Qt 6.4) would turn away, with no more than a log line, pictures
// that the memory rule lets through; the test main sets the program's limit, as the program's
// main routine does.
TEST(PictureLoaderTest, StartUpAllocationLimitAdmitsWhatTheMemoryRuleAdmits) {
  EXPECT_EQ(QImageReader::allocationLimit(), kPictureAllocationLimitMb);
  EXPECT_GE(qint64(kPictureAllocationLimitMb) << 20, kMostPictureMemory);

  // 5800 × 5800 at 4 bytes a pixel is 135 MB, read whole as there is no stage to cover.
  const QByteArray jpeg = EncodeJpeg(Filled(5800, 5800), 50);
  const QImage image = LoadPictureData(jpeg, QStringLiteral("wide.jpg"));
  EXPECT_EQ(image.size(), QSize(5800, 5800));
}

TEST(PictureLoaderTest, ExtensionIgnoresCase) {
  const QByteArray jpeg = EncodeJpeg(Filled(64, 64));
  const QByteArray bmp = EncodeBmp(Filled(8, 8, kGreen));
  PictureFolder folder;
  const struct {
    const char* name;
    const QByteArray& bytes;
  } cases[] = {
      {"PHOTO.JPG", jpeg}, {"photo.Jpeg", jpeg}, {"archive.tar.jpg", jpeg}, {"STAGE.BMP", bmp}};
  for (const auto& c : cases) {
    const QString path = folder.Write(QString::fromUtf8(c.name), c.bytes);
    EXPECT_FALSE(LoadPicture(path).isNull()) << c.name;
  }
}

TEST(PictureLoaderTest, BuiltInStagePictureDecodesFromMemory) {
  QFile resource(QStringLiteral(":/stage.jpg"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  const QByteArray bytes = resource.readAll();

  EXPECT_EQ(LoadPictureData(bytes, QStringLiteral("stage.jpg"), QSize(1920, 1080)).size(),
            QSize(1024, 768));
  EXPECT_EQ(LoadPicture(QStringLiteral(":/stage.jpg")).size(), QSize(1024, 768));
}

// Small files kept in tests/data (they also seed the fuzzer), with encodings the other tests do
// not write and an EXIF block in big-endian order. Their stored left half is the redder one.
TEST(PictureLoaderTest, FixturesLoadAtTheirShownSize) {
  const QDir fixtures(QStringLiteral(TOVRANI_TEST_DATA "/pictures"));
  const struct {
    const char* file;
    QSize size;
    QPoint redder, paler;
  } cases[] = {
      {"baseline.jpg", {24, 16}, {2, 2}, {21, 2}},
      {"progressive.jpg", {24, 16}, {2, 2}, {21, 2}},
      {"grayscale.jpg", {24, 16}, {2, 2}, {21, 2}},
      {"adobe-cmyk.jpg", {16, 16}, {2, 2}, {13, 2}},
      {"arithmetic.jpg", {24, 16}, {2, 2}, {21, 2}},
      {"restart-markers.jpg", {32, 16}, {2, 2}, {29, 2}},
      // Turned clockwise: the stored left half is now on top.
      {"exif-orientation-6.jpg", {16, 24}, {8, 2}, {8, 21}},
  };
  for (const auto& c : cases) {
    const QImage image = LoadPicture(fixtures.filePath(QString::fromUtf8(c.file)));
    ASSERT_EQ(image.size(), c.size) << c.file;
    EXPECT_EQ(image.format(), QImage::Format_RGB32) << c.file;
    EXPECT_GT(qRed(image.pixel(c.redder)), qRed(image.pixel(c.paler)) + 60) << c.file;
  }
}

// A path of bytes that are not UTF-8 is opened as those bytes, and named readably.
TEST(PictureLoaderTest, PathThatIsNotUtf8IsReadThroughItsOwnBytes) {
  const TempFolder folder("pictures");
  const std::filesystem::path good = folder.Path() / "B\xfchne.jpg";
  const std::filesystem::path cut = folder.Path() / "B\xfchne-cut.jpg";
  const QByteArray jpeg = EncodeJpeg(PhotoLike(64, 64, 5));
  std::ofstream(good, std::ios::binary).write(jpeg.constData(), jpeg.size());
  std::ofstream(cut, std::ios::binary).write(jpeg.constData(), jpeg.size() / 2);

  EXPECT_EQ(LoadPicture(good).size(), QSize(64, 64));
  try {
    LoadPicture(cut);
    ADD_FAILURE() << "a cut picture loaded";
  } catch (const PictureError& error) {
    const QString text = QString::fromStdString(error.what());
    EXPECT_TRUE(text.contains(DisplayPath(cut))) << error.what();
    EXPECT_TRUE(text.contains(QStringLiteral("图片文件已损坏或不完整"))) << error.what();
  }
}

// --- Damaged data is refused, never shown half grey ------------------------------------------

// Each message is one Chinese sentence: nothing of a library's English gets through.
::testing::AssertionResult ChineseOnly(const std::string& message, const QString& name) {
  QString text = QString::fromStdString(message);
  text.remove(name);
  static const QRegularExpression english(QStringLiteral("[A-Za-z]+ +[A-Za-z]+"));
  if (!english.match(text).hasMatch()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "English in the message: " << message;
}

void ExpectDamaged(const std::function<QImage()>& load, const QString& name, const char* what) {
  try {
    load();
    ADD_FAILURE() << what << ": loaded";
  } catch (const PictureError& error) {
    const QString text = QString::fromStdString(error.what());
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(name))) << what << ": " << error.what();
    EXPECT_TRUE(text.contains(QStringLiteral("图片文件已损坏或不完整")))
        << what << ": " << error.what();
    EXPECT_TRUE(ChineseOnly(error.what(), name)) << what;
  }
}

// Qt's reader gives a picture grey from the cut down, with no error, for a file that ends
// early; the loader turns it away whatever the cut and however the file is reached.
TEST(PictureLoaderTest, JpegThatEndsEarlyIsRefused) {
  const QByteArray baseline = EncodeJpeg(PhotoLike(256, 256, 7), 90);
  const QByteArray progressive = EncodeJpeg(PhotoLike(128, 128, 11), 95, true);
  const auto scanData = [](const QByteArray& jpeg) { return FindMarker(jpeg, 0xDA); };
  ASSERT_GT(scanData(baseline), 0);
  const struct {
    const char* name;
    QByteArray bytes;
    QSize cover;
  } cases[] = {
      {"HalfOfTheScan",
       baseline.left(scanData(baseline) + (baseline.size() - scanData(baseline)) / 2),
       {}},
      {"HalfOfTheScanReduced",
       baseline.left(scanData(baseline) + (baseline.size() - scanData(baseline)) / 2),
       {64, 64}},
      {"ProgressiveTwoThirds", progressive.left(progressive.size() * 2 / 3), {}},
      {"ProgressiveTwoThirdsReduced", progressive.left(progressive.size() * 2 / 3), {32, 32}},
      {"EverythingButTheEndMarker", baseline.left(baseline.size() - 2), {}},
      {"LastBytesOfTheScanMissing", baseline.left(baseline.size() - 40), {}},
  };
  PictureFolder folder;
  for (const auto& c : cases) {
    const QString path = folder.Write(QStringLiteral("cut.jpg"), c.bytes);
    ExpectDamaged([&] { return LoadPictureData(c.bytes, QStringLiteral("cut.jpg"), c.cover); },
                  QStringLiteral("cut.jpg"), c.name);
    ExpectDamaged([&] { return LoadPicture(path, c.cover); }, path, c.name);
  }
}

// Phones add data after the picture's end marker (a motion photo's video, say); it is no
// damage, and never read.
TEST(PictureLoaderTest, DataAfterTheEndMarkerIsIgnored) {
  const QByteArray jpeg = EncodeJpeg(PhotoLike(64, 64, 9)) +
                          QByteArray::fromHex("000000186674797069736f6d") +
                          QByteArray(4096, '\xff');
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("motion.jpg"), jpeg);
  EXPECT_EQ(LoadPictureData(jpeg, QStringLiteral("motion.jpg")).size(), QSize(64, 64));
  EXPECT_EQ(LoadPicture(path, QSize(32, 32)).size(), QSize(32, 32));
}

// Bytes changed in the middle of the compressed data make libjpeg lose its step and fill the
// rest grey; Qt only logs it.
TEST(PictureLoaderTest, CorruptScanDataIsRefused) {
  const QByteArray whole = EncodeJpeg(PhotoLike(256, 256, 13), 90);
  const qsizetype scan = FindMarker(whole, 0xDA);
  ASSERT_GT(scan, 0);
  QByteArray corrupt = whole;
  for (int i = 0; i < 20; ++i) corrupt[scan + 600 + i * 37] = char(0x5a);
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("corrupt.jpg"), corrupt);

  ExpectDamaged([&] { return LoadPictureData(corrupt, QStringLiteral("corrupt.jpg")); },
                QStringLiteral("corrupt.jpg"), "in memory");
  ExpectDamaged([&] { return LoadPicture(path, QSize(64, 64)); }, path, "from the file");
}

// Damaged copies of a small picture: each one either loads or is refused with PictureError in
// Chinese; some damage (in a table's unused slots, say) changes nothing anyone could see.
TEST(PictureLoaderTest, DamagedJpegsLoadOrFailCleanly) {
  const QByteArray original = EncodeJpeg(PhotoLike(64, 64, 3), 95, true);
  std::mt19937 random(2024);
  int loaded = 0;
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    QByteArray damaged = original;
    std::uniform_int_distribution<qsizetype> where(0, damaged.size() - 1);
    for (int flips = 1 + round % 4; flips > 0; --flips) damaged[where(random)] = char(random());
    try {
      const QImage image = LoadPictureData(damaged, QStringLiteral("damaged.jpg"), QSize(16, 16));
      EXPECT_EQ(image.format(), QImage::Format_RGB32);
      ++loaded;
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find("damaged.jpg"), std::string::npos);
      EXPECT_TRUE(ChineseOnly(error.what(), QStringLiteral("damaged.jpg")));
      ++refused;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// A progressive file may legally be split into hundreds of scans (one per coefficient and
// bit); a file that is nothing but scans would keep the decoder busy for minutes on a big
// picture, so past a limit no real picture reaches it is refused. The fixture is 16 × 16 grey,
// every coefficient alone and then refined one bit at a time: 64 × 11 scans.
TEST(PictureLoaderTest, JpegWithHundredsOfScansIsRefused) {
  ExpectDamaged(
      [] { return LoadPictureData(Fixture("many-scans.jpg"), QStringLiteral("scans.jpg")); },
      QStringLiteral("scans.jpg"), "704 scans");
}

// --- Errors name the file and the reason ----------------------------------------------------

QByteArray RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.append(char(random()));
  return bytes;
}

// A small JPEG whose frame header claims `width` × `height`.
QByteArray JpegClaiming(quint16 width, quint16 height, bool progressive = false) {
  QByteArray jpeg = EncodeJpeg(Filled(64, 64), 95, progressive);
  const qsizetype frame = FindMarker(jpeg, progressive ? 0xC2 : 0xC0);
  if (frame < 0) return {};
  qToBigEndian(height, jpeg.data() + frame + 5);
  qToBigEndian(width, jpeg.data() + frame + 7);
  return jpeg;
}

enum class Make { kNothing, kFile, kFolder };

struct ErrorCase {
  const char* name;
  const char* file;
  Make make;
  std::function<QByteArray()> contents;
  const char* reason;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class PictureLoaderErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(PictureLoaderErrorTest, NamesTheFileAndTheReason) {
  const ErrorCase& c = GetParam();
  PictureFolder folder;
  const QString path = folder.Path(QString::fromUtf8(c.file));
  QByteArray bytes;
  if (c.make == Make::kFile) {
    bytes = c.contents();
    folder.Write(QString::fromUtf8(c.file), bytes);
  }
  if (c.make == Make::kFolder) {
    ASSERT_TRUE(QDir().mkpath(path));
  }

  const auto expectRefused = [&](const std::function<QImage()>& load, const QString& shownName) {
    try {
      load();
      ADD_FAILURE() << "loaded";
    } catch (const PictureError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(QDir::toNativeSeparators(shownName).toStdString()), std::string::npos)
          << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
      EXPECT_TRUE(ChineseOnly(text, shownName));
    }
  };
  expectRefused([&] { return LoadPicture(path, QSize(640, 480)); }, path);
  if (c.make == Make::kFile) {
    const QString name = QString::fromUtf8(c.file);
    expectRefused([&] { return LoadPictureData(bytes, name, QSize(640, 480)); }, name);
  }
}

const ErrorCase kErrorCases[] = {
    {"MissingFile", "missing.jpg", Make::kNothing, nullptr, "文件不存在"},
    {"MissingBmp", "missing.bmp", Make::kNothing, nullptr, "文件不存在"},
    {"Folder", "folder.jpg", Make::kFolder, nullptr, "这是一个文件夹"},
    {"UnknownExtension", "picture.gif", Make::kFile, [] { return QByteArray("GIF89a"); },
     "不支持的图片格式"},
    {"NoExtension", "picture", Make::kFile, [] { return EncodeJpeg(Filled(64, 64)); },
     "不支持的图片格式"},
    {"EmptyJpeg", "empty.jpg", Make::kFile, [] { return QByteArray(); }, "文件是空的"},
    {"RandomBytesNamedPng", "noise.png", Make::kFile, [] { return RandomBytes(4096, 2); },
     "不是 PNG 格式"},
    {"JpegNamedPng", "jpeg.png", Make::kFile, [] { return EncodeJpeg(Filled(64, 64)); },
     "不是 PNG 格式"},
    {"EmptyBmp", "empty.bmp", Make::kFile, [] { return QByteArray(); }, "文件是空的"},
    {"RandomBytesNamedJpg", "noise.jpg", Make::kFile, [] { return RandomBytes(4096, 1); },
     "文件的内容不是 JPEG 图片"},
    {"PngNamedJpg", "png.jpg", Make::kFile,
     [] { return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"); },
     "文件的内容不是 JPEG 图片"},
    {"HeaderWithoutImage", "header.jpg", Make::kFile,
     [] {
       const QByteArray jpeg = EncodeJpeg(Filled(64, 64));
       return jpeg.left(FindMarker(jpeg, 0xDA));
     },
     "图片文件已损坏或不完整"},
    {"OnlyTheStartMarker", "start.jpg", Make::kFile, [] { return QByteArray("\xff\xd8\xff", 3); },
     "图片文件已损坏或不完整"},
    // Without the Adobe marker nothing says how the inks are stored; libjpeg's reading would
    // show this picture black.
    {"CmykWithoutAdobeMarker", "plain-cmyk.jpg", Make::kFile,
     [] { return Fixture("quadrants-plain-cmyk.jpg"); }, "CMYK"},
    {"RandomBytesNamedBmp", "noise.bmp", Make::kFile, [] { return RandomBytes(4096, 2); },
     "文件已损坏或不是 BMP 格式"},
    {"JpegNamedBmp", "photo.bmp", Make::kFile, [] { return EncodeJpeg(Filled(64, 64)); },
     "文件已损坏或不是 BMP 格式"},
    // Reduced to an eighth for the stage it would fit in memory, but there is no data behind
    // the claim.
    {"JpegClaimingSixtyThousandSquared", "huge.jpg", Make::kFile,
     [] { return JpegClaiming(60000, 60000); }, "图片文件已损坏或不完整"},
    // A progressive file keeps every coefficient of the whole picture while it is decoded.
    {"ProgressiveJpegClaimingSixtyThousandSquared", "huge.jpg", Make::kFile,
     [] { return JpegClaiming(60000, 60000, true); }, "太大（60000 × 60000 像素），软件无法打开"},
    {"BmpClaimingSixtyThousandSquared", "huge.bmp", Make::kFile,
     [] { return BmpClaiming(60000, 60000); }, "太大（60000 × 60000 像素），软件无法打开"},
    {"BmpClaimingJustOverAGigabyte", "huge.bmp", Make::kFile,
     [] { return BmpClaiming(16385, -16384); }, "太大（16385 × 16384 像素），软件无法打开"},
    // Small enough to decode whole, but the pixels are not there: Qt's reader would give a
    // picture of 12000 × 12000 made of nothing.
    {"BmpClaimingTwelveThousandSquared", "big.bmp", Make::kFile,
     [] { return BmpClaiming(12000, -12000); }, "文件已损坏或不是 BMP 格式"},
    {"BmpWithTheLastRowCut", "cut.bmp", Make::kFile,
     [] { return EncodeBmp(Filled(40, 30)).chopped(10); }, "文件已损坏或不是 BMP 格式"},
};
INSTANTIATE_TEST_SUITE_P(Errors, PictureLoaderErrorTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Size: memory, not megapixels; reduced to cover the stage --------------------------------

TEST(PictureLoaderTest, SizeLimitIsOnTheMemoryToDecode) {
  using enum PictureCoding;
  const QSize fullHd(1920, 1080);
  const struct {
    QSize picture, cover;
    PictureCoding coding;
    int components;
    bool accepted;
  } cases[] = {
      {{12000, 9000}, fullHd, kReducible, 3, true},   // a 108-megapixel phone photo
      {{12000, 9000}, {}, kReducible, 3, true},       // the same whole: 432 MB
      {{12000, 9000}, fullHd, kBuffered, 3, true},    // progressive: 648 MB of coefficients
      {{20000, 15000}, fullHd, kBuffered, 3, false},  // 1.8 GB of coefficients
      {{20000, 15000}, fullHd, kReducible, 3, true},
      {{65535, 65535}, fullHd, kReducible, 3, true},  // an eighth: 8192 × 8192, 268 MB
      {{65535, 65535}, {}, kReducible, 3, false},
      {{65535, 65535}, fullHd, kBuffered, 1, false},
      {{65535, 100}, fullHd, kReducible, 3, true},  // too low to reduce: whole, 26 MB
      {{12000, 9000}, fullHd, kWhole, 3, true},     // a BMP is decoded whole: 432 MB
      {{16384, 16384}, fullHd, kWhole, 3, true},    // exactly 1 GB
      {{16385, 16384}, fullHd, kWhole, 3, false},
      {{60000, 60000}, fullHd, kWhole, 3, false},
      {{0, 0}, fullHd, kWhole, 3, true},
  };
  for (const auto& c : cases) {
    bool accepted = true;
    try {
      CheckPictureSize(QStringLiteral("x.jpg"), c.picture, c.cover, c.coding, c.components);
    } catch (const PictureError& error) {
      accepted = false;
      EXPECT_NE(std::string(error.what()).find("软件无法打开"), std::string::npos);
    }
    EXPECT_EQ(accepted, c.accepted)
        << c.picture.width() << " × " << c.picture.height() << " coding " << int(c.coding);
  }
}

TEST(PictureLoaderTest, DecodingBytesFollowQtsScaledDecode) {
  using enum PictureCoding;
  const struct {
    QSize picture, cover;
    PictureCoding coding;
    int components;
    qint64 bytes;
  } cases[] = {
      // 6000 × 4000 for 1920 × 1080: decoded at 3/8, 2250 × 1500, then scaled to 1920 × 1280.
      {{6000, 4000}, {1920, 1080}, kReducible, 3, qint64(2250) * 1500 * 4},
      {{6000, 4000}, {1920, 1080}, kBuffered, 3, qint64(2250) * 1500 * 4 + qint64(6000) * 4000 * 6},
      {{6000, 4000}, {1920, 1080}, kWhole, 3, qint64(6000) * 4000 * 4},
      {{6000, 4000}, {}, kReducible, 3, qint64(6000) * 4000 * 4},
      // Exactly an eighth; libjpeg rounds 8001 / 8 up.
      {{8000, 8000}, {1000, 1000}, kReducible, 3, qint64(1000) * 1000 * 4},
      {{8001, 8001}, {1000, 1000}, kReducible, 3, qint64(1001) * 1001 * 4},
      {{}, {1920, 1080}, kWhole, 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodingBytes(c.picture, c.cover, c.coding, c.components), c.bytes)
        << c.picture.width() << " × " << c.picture.height();
  }
}

TEST(PictureLoaderTest, CoverSizeIsTheSmallestThatStillCovers) {
  const struct {
    QSize picture, cover, expected;
  } cases[] = {
      {{4000, 3000}, {1000, 700}, {1000, 750}},
      {{6000, 4000}, {1920, 1080}, {1920, 1280}},
      {{4000, 6000}, {1920, 1080}, {1920, 2880}},  // a portrait picture must be 1920 wide
      {{12000, 9000}, {1920, 1080}, {1920, 1440}},
      {{8000, 8000}, {1000, 1000}, {1000, 1000}},
      {{8001, 8001}, {1001, 1001}, {1001, 1001}},
      {{8000, 8000}, {1001, 1000}, {1001, 1001}},
      {{3000, 2000}, {1001, 667}, {1001, 668}},    // rounded up, so that it still covers
      {{1024, 768}, {1920, 1080}, {1024, 768}},    // smaller than the stage: full size
      {{65535, 100}, {1920, 1080}, {65535, 100}},  // too low to cover: full size
      {{1920, 1080}, {1920, 1080}, {1920, 1080}},
      {{4000, 3000}, {}, {4000, 3000}},  // no cover: full size
      {{4000, 3000}, {1920, 0}, {4000, 3000}},
      {{}, {1920, 1080}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CoverSize(c.picture, c.cover), c.expected)
        << c.picture.width() << "×" << c.picture.height() << " to cover " << c.cover.width() << "×"
        << c.cover.height();
  }
}

TEST(PictureLoaderTest, DecodesAtTheCoverSize) {
  const struct {
    int width, height, orientation;
    QSize cover, expected;
  } cases[] = {
      {4000, 3000, 1, {1000, 700}, {1000, 750}},
      {3000, 2000, 1, {960, 540}, {960, 640}},
      {1024, 768, 1, {1920, 1080}, {1024, 768}},
      {1024, 768, 1, {}, {1024, 768}},
      // Shown turned, 400 × 800: reduced to cover 100 × 200 as it is shown.
      {800, 400, 6, {100, 200}, {100, 200}},
      {800, 400, 8, {150, 100}, {150, 300}},
  };
  for (const auto& c : cases) {
    const QByteArray exif = c.orientation != 1 ? OrientationPayload(c.orientation) : QByteArray();
    const QImage image = LoadPictureData(EncodeJpeg(Filled(c.width, c.height), 95, false, exif),
                                         QStringLiteral("big.jpg"), c.cover);
    EXPECT_EQ(image.size(), c.expected) << c.width << "×" << c.height;
    EXPECT_TRUE(ColourNear(image.pixel(image.width() / 2, image.height() / 2), qRgb(200, 120, 40)));
  }
}

// What a phone with a 108-megapixel camera writes opens, reduced for the screen.
TEST(PictureLoaderTest, HundredAndEightMegapixelPhotoOpensForTheScreen) {
  const QByteArray jpeg =
      EncodeJpeg(Filled(12000, 9000, qRgb(90, 90, 90), QImage::Format_Grayscale8), 50);
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("phone.jpg"), jpeg);

  const QImage image = LoadPicture(path, QSize(1920, 1080));

  EXPECT_EQ(image.size(), QSize(1920, 1440));
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_TRUE(ColourNear(image.pixel(960, 720), qRgb(90, 90, 90)));
}

// --- EXIF orientation -------------------------------------------------------------------------

// The stored picture is 3 × 2 blocks of 16 pixels, A B C / D E F, each its own shade of red.
TEST(PictureLoaderTest, OrientationTurnsAndMirrorsAsExifDefines) {
  const char* stored = "ABCDEF";
  QImage blocks(48, 32, QImage::Format_RGB32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x)
      blocks.setPixel(x, y, qRgb(40 * ((y / 16) * 3 + x / 16 + 1), 0, 0));
  }
  const auto letters = [&](const QImage& turned) {
    std::string rows;
    for (int y = 8; y < turned.height(); y += 16) {
      if (y > 8) rows += '/';
      for (int x = 8; x < turned.width(); x += 16) {
        rows += stored[std::clamp((qRed(turned.pixel(x, y)) + 20) / 40 - 1, 0, 5)];
      }
    }
    return rows;
  };
  const struct {
    int orientation;
    const char* shown;
  } cases[] = {
      {1, "ABC/DEF"},  {2, "CBA/FED"},  {3, "FED/CBA"},  {4, "DEF/ABC"}, {5, "AD/BE/CF"},
      {6, "DA/EB/FC"}, {7, "FC/EB/DA"}, {8, "CF/BE/AD"}, {0, "ABC/DEF"}, {9, "ABC/DEF"},
  };
  for (const auto& c : cases) {
    const QByteArray jpeg = EncodeJpeg(blocks, 100, false, OrientationPayload(c.orientation));
    EXPECT_EQ(letters(LoadPictureData(jpeg, QStringLiteral("turned.jpg"))), c.shown)
        << c.orientation;
  }
}

// A damaged or odd EXIF block never stops the picture: it shows turned as far as the block
// can be read, or as stored.
TEST(PictureLoaderTest, ExifOrientationIsReadDefensively) {
  const QByteArray little = OrientationPayload(6, true);
  const auto damaged = [](QByteArray bytes, qsizetype at, QByteArray with) {
    bytes.replace(at, with.size(), with);
    return bytes;
  };
  const QSize asStored(64, 32), turned(32, 64);
  const struct {
    const char* name;
    QByteArray payload;
    QSize shown;
  } cases[] = {
      {"LittleEndian", little, turned},
      {"BigEndian", OrientationPayload(8, false), turned},
      {"AfterOtherTags", ExifPayload(true, {{0x010F, 2, 0}, {0x0110, 2, 0}, {0x0112, 3, 5}}),
       turned},
      {"NoOrientationTag", ExifPayload(true, {{0x010F, 2, 0}}), asStored},
      {"ValueZero", OrientationPayload(0), asStored},
      {"ValueNine", OrientationPayload(9), asStored},
      {"NotExif", QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33), asStored},
      {"OnlyTheExifHeader", QByteArray("Exif\0\0", 6), asStored},
      {"CutInTheEntry", little.left(little.size() - 8), asStored},
      {"UnknownByteOrder", damaged(little, 6, "IM"), asStored},
      {"WrongMagic", damaged(little, 8, QByteArray("\x2b\x00", 2)), asStored},
      {"IfdOffsetPastTheEnd", damaged(little, 10, QByteArray("\xf0\xff\xff\xff", 4)), asStored},
      {"IfdOffsetAtTheLastByte", damaged(little, 10, QByteArray("\x19\x00\x00\x00", 4)), asStored},
      {"EntryCountPastTheEnd", damaged(little, 14, QByteArray("\xff\xff", 2)), turned},
      {"EntryCountPastTheEndBeforeTheTag",
       damaged(ExifPayload(true, {{0x010F, 2, 0}}), 14, QByteArray("\xff\xff", 2)), asStored},
  };
  for (const auto& c : cases) {
    const QByteArray jpeg = EncodeJpeg(Filled(64, 32), 95, false, c.payload);
    try {
      EXPECT_EQ(LoadPictureData(jpeg, QStringLiteral("exif.jpg")).size(), c.shown) << c.name;
    } catch (const PictureError& error) {
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace tovrani
