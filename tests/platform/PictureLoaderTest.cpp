#include <gtest/gtest.h>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/JpegDecoder.h"
#include "platform/PictureLoader.h"

namespace tovrani {
namespace {

// --- Writing test pictures with libjpeg's compressor ----------------------------------------

using Sample = std::array<int, 4>;

struct JpegRecipe {
  int width = 64;
  int height = 64;
  J_COLOR_SPACE input = JCS_RGB;       // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // the file's own colour space; UNKNOWN: libjpeg's pick
  bool adobeMarker = true;             // only matters for CMYK and YCCK
  bool progressive = false;
  std::vector<jpeg_scan_info> scans;  // a scan script of our own, when not empty
  int quality = 95;
  QByteArray app1;  // payload of an APP1 marker, when not empty
};

int ComponentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

QByteArray EncodeJpeg(const JpegRecipe& recipe, const std::function<Sample(int x, int y)>& pixel) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = JDIMENSION(recipe.width);
  info.image_height = JDIMENSION(recipe.height);
  info.input_components = ComponentsOf(recipe.input);
  info.in_color_space = recipe.input;
  jpeg_set_defaults(&info);
  if (recipe.stored != JCS_UNKNOWN) jpeg_set_colorspace(&info, recipe.stored);
  if (recipe.input == JCS_CMYK) info.write_Adobe_marker = recipe.adobeMarker;
  jpeg_set_quality(&info, recipe.quality, TRUE);
  if (recipe.progressive) jpeg_simple_progression(&info);
  if (!recipe.scans.empty()) {
    info.scan_info = recipe.scans.data();
    info.num_scans = int(recipe.scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  if (!recipe.app1.isEmpty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1,
                      reinterpret_cast<const JOCTET*>(recipe.app1.constData()),
                      unsigned(recipe.app1.size()));
  }
  const int components = info.input_components;
  std::vector<JSAMPLE> row(std::size_t(recipe.width * components));
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < recipe.width; ++x) {
      const Sample s = pixel(x, y);
      for (int c = 0; c < components; ++c) row[std::size_t(x * components + c)] = JSAMPLE(s[c]);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

Sample Flat(int x, int y) {
  (void)x;
  (void)y;
  return {200, 120, 40, 0};
}

// Smooth gradients with noise, which compress like a photo: the entropy-coded data is spread
// evenly over the picture, so cutting the file in two cuts the picture in two.
std::function<Sample(int, int)> PhotoLike(unsigned seed) {
  auto noise = std::make_shared<std::mt19937>(seed);
  return [noise](int x, int y) {
    std::uniform_int_distribution<int> jitter(-20, 20);
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return Sample{clamp(x + jitter(*noise)), clamp(y + jitter(*noise)),
                  clamp((x + y) / 2 + jitter(*noise)), 0};
  };
}

// The byte offset of the first marker `code` (walking the segments from SOI), or -1.
qsizetype FindMarker(const QByteArray& jpeg, unsigned char code) {
  qsizetype at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    if (uchar(jpeg[at + 1]) == code) return at;
    at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
  }
  return -1;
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

int OrientationOf(const QByteArray& payload) {
  return ExifOrientation(
      {reinterpret_cast<const unsigned char*>(payload.constData()), std::size_t(payload.size())});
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

// Four 32 × 32 quadrants (top left, top right, bottom left, bottom right): the samples written
// and the colour each should show.
struct KindCase {
  const char* name;
  J_COLOR_SPACE input;
  J_COLOR_SPACE stored;
  bool adobeMarker;
  bool progressive;
  std::array<Sample, 4> samples;
  std::array<QRgb, 4> expected;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PictureLoaderKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(PictureLoaderKindTest, DecodesToTheRightColours) {
  const KindCase& c = GetParam();
  JpegRecipe recipe;
  recipe.input = c.input;
  recipe.stored = c.stored;
  recipe.adobeMarker = c.adobeMarker;
  recipe.progressive = c.progressive;
  const QByteArray jpeg = EncodeJpeg(
      recipe, [&](int x, int y) { return c.samples[std::size_t((y / 32) * 2 + x / 32)]; });

  const QImage image = LoadPictureData(jpeg, QStringLiteral("kind.jpg"));

  ASSERT_EQ(image.size(), QSize(64, 64));
  EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGB888);
  const QPoint centres[] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
  for (std::size_t q = 0; q < 4; ++q) {
    EXPECT_TRUE(ColourNear(image.pixel(centres[q]), c.expected[q])) << "quadrant " << q;
  }
}

constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080;

const KindCase kKindCases[] = {
    {"Baseline",
     JCS_RGB,
     JCS_UNKNOWN,
     false,
     false,
     {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}},
     {kRed, kGreen, kBlue, kGrey}},
    {"Progressive",
     JCS_RGB,
     JCS_UNKNOWN,
     false,
     true,
     {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}}},
     {kRed, kGreen, kBlue, kGrey}},
    {"Grayscale",
     JCS_GRAYSCALE,
     JCS_UNKNOWN,
     false,
     false,
     {{{40}, {100}, {160}, {220}}},
     {qRgb(40, 40, 40), qRgb(100, 100, 100), qRgb(160, 160, 160), qRgb(220, 220, 220)}},
    // As Photoshop writes them: the Adobe marker, and 255 meaning no ink. The grey is black ink
    // alone, which checks that K darkens the other three.
    {"AdobeCmyk",
     JCS_CMYK,
     JCS_CMYK,
     true,
     false,
     {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}},
     {kRed, kGreen, kBlue, kGrey}},
    {"AdobeYcck",
     JCS_CMYK,
     JCS_YCCK,
     true,
     false,
     {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}},
     {kRed, kGreen, kBlue, kGrey}},
    {"ProgressiveAdobeCmyk",
     JCS_CMYK,
     JCS_CMYK,
     true,
     true,
     {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}},
     {kRed, kGreen, kBlue, kGrey}},
    // Without the Adobe marker the samples are the ink itself.
    {"PlainCmyk",
     JCS_CMYK,
     JCS_CMYK,
     false,
     false,
     {{{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 127}}},
     {kRed, kGreen, kBlue, kGrey}},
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

TEST(PictureLoaderTest, BmpIsReadEvenWhenQtsAllocationLimitIsLow) {
  QImage source(1024, 1024, QImage::Format_RGB32);  // 4 MB decoded
  source.fill(kBlue);
  const QByteArray bmp = EncodeBmp(source);
  struct RestoreLimit {
    int before = QImageReader::allocationLimit();
    ~RestoreLimit() { QImageReader::setAllocationLimit(before); }
  } restore;
  QImageReader::setAllocationLimit(1);

  const QImage image = LoadPictureData(bmp, QStringLiteral("big.bmp"));

  EXPECT_EQ(image.size(), QSize(1024, 1024));
}

TEST(PictureLoaderTest, ExtensionIgnoresCase) {
  const QByteArray jpeg = EncodeJpeg({}, Flat);
  QImage source(8, 8, QImage::Format_RGB32);
  source.fill(kGreen);
  const QByteArray bmp = EncodeBmp(source);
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
    EXPECT_GT(qRed(image.pixel(c.redder)), qRed(image.pixel(c.paler)) + 60) << c.file;
  }
}

// --- Damaged data: what was decoded is shown; what cannot be decoded is refused -------------

TEST(PictureLoaderTest, TruncatedJpegShowsWhatWasDecoded) {
  JpegRecipe recipe;
  recipe.width = 256;
  recipe.height = 256;
  recipe.quality = 90;
  const QByteArray whole = EncodeJpeg(recipe, PhotoLike(7));
  const qsizetype scan = FindMarker(whole, 0xDA);
  ASSERT_GT(scan, 0);
  const QByteArray cut = whole.left(scan + (whole.size() - scan) / 2);
  PictureFolder folder;
  const QString path = folder.Write(QStringLiteral("cut.jpg"), cut);
  const QImage full = LoadPictureData(whole, QStringLiteral("whole.jpg"));

  // The two sources libjpeg reads from (memory, a file) end early each in their own code.
  for (const QImage& image : {LoadPictureData(cut, QStringLiteral("cut.jpg")), LoadPicture(path)}) {
    ASSERT_EQ(image.size(), QSize(256, 256));
    for (int y = 0; y < 64; ++y) {
      ASSERT_EQ(0, std::memcmp(image.constScanLine(y), full.constScanLine(y),
                               std::size_t(image.bytesPerLine())))
          << "row " << y;
    }
    EXPECT_NE(0, std::memcmp(image.constScanLine(255), full.constScanLine(255),
                             std::size_t(image.bytesPerLine())));
  }
}

TEST(PictureLoaderTest, TruncatedProgressiveJpegStillLoads) {
  JpegRecipe recipe;
  recipe.width = 128;
  recipe.height = 128;
  recipe.progressive = true;
  const QByteArray whole = EncodeJpeg(recipe, PhotoLike(11));
  const QImage image = LoadPictureData(whole.left(whole.size() * 2 / 3), QStringLiteral("p.jpg"));
  EXPECT_EQ(image.size(), QSize(128, 128));
}

// Damaged copies of a small picture: each one either loads or is refused with PictureError,
// and a few flipped bytes in the entropy-coded data still give a picture.
TEST(PictureLoaderTest, DamagedJpegsLoadOrFailCleanly) {
  JpegRecipe recipe;
  recipe.progressive = true;
  const QByteArray original = EncodeJpeg(recipe, PhotoLike(3));
  std::mt19937 random(2024);
  int loaded = 0;
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    QByteArray damaged = original;
    std::uniform_int_distribution<qsizetype> where(0, damaged.size() - 1);
    for (int flips = 1 + round % 4; flips > 0; --flips) damaged[where(random)] = char(random());
    try {
      LoadPictureData(damaged, QStringLiteral("damaged.jpg"), QSize(16, 16));
      ++loaded;
    } catch (const PictureError&) {
      ++refused;
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// A progressive file may legally be split into hundreds of scans (one per coefficient and
// bit); a file that is nothing but scans would keep the decoder busy for minutes, so past a
// limit no real picture reaches it is refused.
TEST(PictureLoaderTest, JpegWithHundredsOfScansIsRefused) {
  JpegRecipe recipe;
  recipe.width = 16;
  recipe.height = 16;
  recipe.input = JCS_GRAYSCALE;
  const auto scan = [](int ss, int se, int ah, int al) {
    jpeg_scan_info s{};
    s.comps_in_scan = 1;
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    return s;
  };
  // Every coefficient alone, then refined one bit at a time: 64 × 11 scans.
  for (int k = 0; k < 64; ++k) {
    recipe.scans.push_back(scan(k, k, 0, 10));
    for (int bit = 10; bit > 0; --bit) recipe.scans.push_back(scan(k, k, bit, bit - 1));
  }
  const QByteArray jpeg = EncodeJpeg(recipe, Flat);

  try {
    LoadPictureData(jpeg, QStringLiteral("scans.jpg"));
    FAIL() << "a file of 704 scans was decoded";
  } catch (const PictureError& error) {
    EXPECT_NE(std::string(error.what()).find("too many scans"), std::string::npos) << error.what();
  }
}

// --- Errors name the file and the reason ----------------------------------------------------

QByteArray RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.append(char(random()));
  return bytes;
}

// A small JPEG whose frame header claims `width` × `height`.
QByteArray JpegClaiming(quint16 width, quint16 height) {
  QByteArray jpeg = EncodeJpeg({}, Flat);
  const qsizetype frame = FindMarker(jpeg, 0xC0);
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
      EXPECT_NE(text.find(shownName.toStdString()), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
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
    {"NoExtension", "picture", Make::kFile, [] { return EncodeJpeg({}, Flat); },
     "不支持的图片格式"},
    {"EmptyJpeg", "empty.jpg", Make::kFile, [] { return QByteArray(); }, "文件是空的"},
    {"EmptyBmp", "empty.bmp", Make::kFile, [] { return QByteArray(); }, "文件是空的"},
    {"RandomBytesNamedJpg", "noise.jpg", Make::kFile, [] { return RandomBytes(4096, 1); },
     "无法解码 JPEG 图片"},
    {"PngNamedJpg", "png.jpg", Make::kFile,
     [] { return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"); }, "Not a JPEG file"},
    {"HeaderWithoutImage", "header.jpg", Make::kFile,
     [] {
       const QByteArray jpeg = EncodeJpeg({}, Flat);
       return jpeg.left(FindMarker(jpeg, 0xDA));
     },
     "无法解码 JPEG 图片"},
    {"RandomBytesNamedBmp", "noise.bmp", Make::kFile, [] { return RandomBytes(4096, 2); },
     "文件已损坏或不是 BMP 格式"},
    {"JpegNamedBmp", "photo.bmp", Make::kFile, [] { return EncodeJpeg({}, Flat); },
     "文件已损坏或不是 BMP 格式"},
    {"JpegClaimingSixtyThousandSquared", "huge.jpg", Make::kFile,
     [] { return JpegClaiming(60000, 60000); }, "太大（60000 × 60000 像素），最多支持一亿像素"},
    {"BmpClaimingSixtyThousandSquared", "huge.bmp", Make::kFile,
     [] { return BmpClaiming(60000, 60000); }, "太大（60000 × 60000 像素），最多支持一亿像素"},
    {"BmpClaimingTwelveThousandSquared", "big.bmp", Make::kFile,
     [] { return BmpClaiming(12000, -12000); }, "太大（12000 × 12000 像素），最多支持一亿像素"},
};
INSTANTIATE_TEST_SUITE_P(Errors, PictureLoaderErrorTest, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureLoaderTest, SizeLimitIsOneHundredMegapixels) {
  const struct {
    qint64 width, height;
    bool accepted;
  } cases[] = {
      {10000, 10000, true},  {1, 100000000, true},  {10000, 10001, false},
      {60000, 60000, false}, {65535, 65535, false}, {0, 0, true},
  };
  for (const auto& c : cases) {
    bool accepted = true;
    try {
      CheckPictureSize(QStringLiteral("x.jpg"), c.width, c.height);
    } catch (const PictureError&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted) << c.width << " × " << c.height;
  }
}

// --- Size: DCT scaling to cover the stage, EXIF orientation ----------------------------------

TEST(PictureLoaderTest, ScaleIsTheSmallestThatStillCovers) {
  const struct {
    QSize picture, cover;
    int eighths;
  } cases[] = {
      {{4000, 3000}, {1000, 700}, 2},   // 1000 × 750
      {{6000, 4000}, {1920, 1080}, 3},  // 2250 × 1500; 2/8 would be 1500 wide
      {{4000, 6000}, {1920, 1080}, 4},  // a portrait picture must be 1920 wide
      {{8000, 8000}, {1000, 1000}, 1},  // exactly 1/8
      {{8001, 8001}, {1001, 1001}, 1},  // libjpeg rounds up: 1001 × 1001
      {{8000, 8000}, {1001, 1000}, 2},  // one pixel short at 1/8
      {{1024, 768}, {1920, 1080}, 8},   // smaller than the stage: full size
      {{1920, 1080}, {1920, 1080}, 8}, {{4000, 3000}, {}, 8},  // no cover: full size
      {{4000, 3000}, {1920, 0}, 8},    {{}, {1920, 1080}, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseDctScale(c.picture, c.cover), c.eighths)
        << c.picture.width() << "×" << c.picture.height() << " to cover " << c.cover.width() << "×"
        << c.cover.height();
  }
}

TEST(PictureLoaderTest, DecodesAtTheChosenScale) {
  const struct {
    int width, height, orientation;
    QSize cover, expected;
  } cases[] = {
      {4000, 3000, 1, {1000, 700}, {1000, 750}},
      {3000, 2000, 1, {960, 540}, {1125, 750}},
      {1024, 768, 1, {1920, 1080}, {1024, 768}},
      {1024, 768, 1, {}, {1024, 768}},
      // Shown turned: 400 × 800, so 2/8 covers 100 × 200; ignoring the turn would take 4/8.
      {800, 400, 6, {100, 200}, {100, 200}},
  };
  for (const auto& c : cases) {
    JpegRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    if (c.orientation != 1) recipe.app1 = OrientationPayload(c.orientation);
    const QImage image =
        LoadPictureData(EncodeJpeg(recipe, Flat), QStringLiteral("big.jpg"), c.cover);
    EXPECT_EQ(image.size(), c.expected) << c.width << "×" << c.height;
    EXPECT_TRUE(ColourNear(image.pixel(image.width() / 2, image.height() / 2), qRgb(200, 120, 40)));
  }
}

TEST(PictureLoaderTest, ExifOrientationSixTurnsThePictureClockwise) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  recipe.app1 = OrientationPayload(6, false);
  // Top half red, bottom half blue: turned clockwise, the top goes to the right.
  const QByteArray jpeg = EncodeJpeg(recipe, [](int, int y) {
    return y < 16 ? Sample{255, 0, 0, 0} : Sample{0, 0, 255, 0};
  });

  const QImage image = LoadPictureData(jpeg, QStringLiteral("portrait.jpg"));

  ASSERT_EQ(image.size(), QSize(32, 64));
  EXPECT_TRUE(ColourNear(image.pixel(28, 32), kRed));
  EXPECT_TRUE(ColourNear(image.pixel(4, 32), kBlue));
}

// The stored picture is 3 × 2:  A B C / D E F.
TEST(PictureLoaderTest, OrientationTurnsAndMirrorsAsExifDefines) {
  const char* stored = "ABCDEF";
  QImage image(3, 2, QImage::Format_RGB32);
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, qRgb(40 * (i + 1), 0, 0));
  const auto letters = [&](const QImage& turned) {
    std::string rows;
    for (int y = 0; y < turned.height(); ++y) {
      if (y > 0) rows += '/';
      for (int x = 0; x < turned.width(); ++x) rows += stored[qRed(turned.pixel(x, y)) / 40 - 1];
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
    EXPECT_EQ(letters(ApplyOrientation(image, c.orientation)), c.shown) << c.orientation;
    EXPECT_EQ(OrientedSize(QSize(3, 2), c.orientation),
              ApplyOrientation(image, c.orientation).size())
        << c.orientation;
  }
}

TEST(PictureLoaderTest, ExifOrientationIsReadDefensively) {
  const QByteArray little = OrientationPayload(6, true);
  const auto damaged = [](QByteArray bytes, qsizetype at, QByteArray with) {
    bytes.replace(at, with.size(), with);
    return bytes;
  };
  const struct {
    const char* name;
    QByteArray payload;
    int expected;
  } cases[] = {
      {"LittleEndian", little, 6},
      {"BigEndian", OrientationPayload(8, false), 8},
      {"AfterOtherTags", ExifPayload(true, {{0x010F, 2, 0}, {0x0110, 2, 0}, {0x0112, 3, 3}}), 3},
      {"LongValue", ExifPayload(false, {{0x0112, 4, 5}}), 5},
      {"NoOrientationTag", ExifPayload(true, {{0x010F, 2, 0}}), 1},
      {"ValueZero", OrientationPayload(0), 1},
      {"ValueNine", OrientationPayload(9), 1},
      {"NotExif", QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33), 1},
      {"Empty", QByteArray(), 1},
      {"OnlyTheExifHeader", QByteArray("Exif\0\0", 6), 1},
      {"CutInTheEntry", little.left(little.size() - 8), 1},
      {"UnknownByteOrder", damaged(little, 6, "IM"), 1},
      {"WrongMagic", damaged(little, 8, QByteArray("\x2b\x00", 2)), 1},
      {"IfdOffsetPastTheEnd", damaged(little, 10, QByteArray("\xf0\xff\xff\xff", 4)), 1},
      {"IfdOffsetAtTheLastByte", damaged(little, 10, QByteArray("\x19\x00\x00\x00", 4)), 1},
      {"EntryCountPastTheEnd", damaged(little, 14, QByteArray("\xff\xff", 2)), 6},
      {"EntryCountPastTheEndBeforeTheTag",
       damaged(ExifPayload(true, {{0x010F, 2, 0}}), 14, QByteArray("\xff\xff", 2)), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(OrientationOf(c.payload), c.expected) << c.name;
}

TEST(PictureLoaderTest, DamagedExifIsIgnored) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  QByteArray exif = OrientationPayload(6);
  recipe.app1 = exif.left(exif.size() - 10);
  const QImage image = LoadPictureData(EncodeJpeg(recipe, Flat), QStringLiteral("exif.jpg"));
  EXPECT_EQ(image.size(), QSize(64, 32));
}

}  // namespace
}  // namespace tovrani
