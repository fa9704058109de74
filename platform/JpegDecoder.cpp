/*
 * Decodes a JPEG straight into a 32-bit QImage at a reduced libjpeg scale where the requested area
 * allows it. The two entry points differ in the open callback they hand to Decode, which reads the
 * header, checks the size, sets the output parameters, starts libjpeg, reads the rows, converts
 * CMYK in place and finally turns the image. That order matters: the output parameters must be set
 * between opening and starting, and the image is allocated from the output size that starting
 * settles. A unique_ptr holds the C handle, so a throw on the way frees it.
 */
#include "platform/JpegDecoder.h"

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QByteArray>
#include <QTransform>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/PictureLoader.h"

namespace tovrani {
namespace {

// libjpeg writes straight into the QImage: Format_RGB32 is 0xffRRGGBB in native byte order.
constexpr J_COLOR_SPACE kRgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kTiffShort = 3;
constexpr unsigned kTiffLong = 4;

struct JpegDeleter {
  void operator()(TovraniJpeg* jpeg) const { TovraniJpegDestroy(jpeg); }
};
using JpegPointer = std::unique_ptr<TovraniJpeg, JpegDeleter>;

[[noreturn]] void ThrowOutOfMemory(const QString& name) {
  throw PictureError(QStringLiteral("无法读取图片“%1”：内存不足").arg(name).toStdString());
}

// The two-argument arg() fills both places in one pass, so a picture name that itself contains
// "%2" is not mistaken for the place of the reason.
[[noreturn]] void ThrowUndecodable(const QString& name, const QString& reason) {
  throw PictureError(QStringLiteral("无法解码 JPEG 图片“%1”：%2").arg(name, reason).toStdString());
}

bool StartsWithExif(std::span<const unsigned char> bytes) {
  static constexpr unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  // The size is compared first, so memcmp never reads past a payload shorter than the prefix.
  return bytes.size() >= sizeof kExif && std::memcmp(bytes.data(), kExif, sizeof kExif) == 0;
}

// Reads TIFF numbers of either byte order; the caller has checked the bounds.
class TiffReader {
 public:
  TiffReader(const unsigned char* base, bool little) : base_(base), little_(little) {}
  unsigned U16(std::size_t at) const {
    return little_ ? qFromLittleEndian<quint16>(base_ + at) : qFromBigEndian<quint16>(base_ + at);
  }
  std::uint32_t U32(std::size_t at) const {
    return little_ ? qFromLittleEndian<quint32>(base_ + at) : qFromBigEndian<quint32>(base_ + at);
  }

 private:
  const unsigned char* base_;
  bool little_;
};

// The first APP1 marker with the Exif prefix decides; others are passed over, as XMP data uses
// APP1 too. The list holds these markers only because opening asked libjpeg to save them.
int OrientationFromMarkers(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    const std::span<const unsigned char> data(marker->data, marker->data_length);
    if (marker->marker == JPEG_APP0 + 1 && StartsWithExif(data)) return ExifOrientation(data);
  }
  return 1;
}

// Photoshop writes CMYK JPEGs inverted (255 means no ink) and marks them with an Adobe APP14
// marker; other writers store the ink itself.
void CmykToRgb(QImage& image, int rows, bool inverted) {
  for (int y = 0; y < rows; ++y) {
    uchar* bytes = image.scanLine(y);
    auto* pixels = reinterpret_cast<QRgb*>(bytes);
    for (int x = 0; x < image.width(); ++x) {
      // All four inks are read before the pixel is written, because the result overwrites the same
      // four bytes.
      int c = bytes[4 * x], m = bytes[4 * x + 1], ye = bytes[4 * x + 2], k = bytes[4 * x + 3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        ye = 255 - ye;
        k = 255 - k;
      }
      // Here 255 means no ink, so the product is the light that remains. Adding 127 rounds to
      // nearest: c = 200 and k = 128 give 25727 / 255 = 100.
      pixels[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (ye * k + 127) / 255);
    }
  }
}

QImage Decode(const QString& name, QSize cover, const std::function<int(TovraniJpeg*)>& open) {
  JpegPointer jpeg(TovraniJpegCreate());
  if (!jpeg) ThrowOutOfMemory(name);
  // The message lives inside the handle, so it is copied into a QString before the throw unwinds
  // and destroys the handle.
  const auto fail = [&] {
    ThrowUndecodable(name, QString::fromLatin1(TovraniJpegMessage(jpeg.get())));
  };

  if (!open(jpeg.get())) fail();
  jpeg_decompress_struct& info = *TovraniJpegInfo(jpeg.get());
  // Only the header has been read so far, so the size is checked before the image is allocated.
  CheckPictureSize(name, info.image_width, info.image_height);
  if (info.num_components != 1 && info.num_components != 3 && info.num_components != 4) {
    ThrowUndecodable(name, QStringLiteral("不支持 %1 个颜色通道的图片").arg(info.num_components));
  }

  const int orientation = OrientationFromMarkers(info);
  const QSize stored(int(info.image_width), int(info.image_height));
  // The cover is meant for the upright picture, so the stored size is turned first: 4000 x 3000
  // with orientation 6 shows as 3000 x 4000, and a cover of 1000 x 1000 then gives 3 eighths (1125
  // x 1500).
  const int eighths = ChooseDctScale(OrientedSize(stored, orientation), cover);
  info.scale_num = unsigned(eighths);
  info.scale_denom = 8;
  // In a reduced picture the plain colour upsampling is as good as invisible, and it takes a
  // quarter off the decoding time of a big photo.
  if (eighths < 8) info.do_fancy_upsampling = FALSE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // libjpeg converts YCCK to CMYK but neither of them to RGB, so CmykToRgb finishes the work. Both
  // output spaces take four bytes per pixel, which the image's rows rely on.
  info.out_color_space = cmyk ? JCS_CMYK : kRgb32Space;
  if (!TovraniJpegStart(jpeg.get())) fail();
  if (info.output_components != 4) ThrowUndecodable(name, QStringLiteral("不支持的颜色格式"));

  QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
  if (image.isNull()) ThrowOutOfMemory(name);
  unsigned rows = 0;
  if (!TovraniJpegReadRows(jpeg.get(), image.bits(), std::size_t(image.bytesPerLine()), &rows)) {
    fail();
  }
  if (cmyk) CmykToRgb(image, int(rows), info.saw_Adobe_marker);
  // Only a decoder that stopped early leaves rows unwritten; show them grey, like libjpeg does
  // for data that ends early.
  for (int y = int(rows); y < image.height(); ++y) {
    std::memset(image.scanLine(y), 0x80, std::size_t(image.bytesPerLine()));
  }
  // Frees libjpeg's buffers before turning allocates a second image; info refers into the handle
  // and must not be used from here on.
  jpeg.reset();
  return ApplyOrientation(image, orientation);
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data, const QString& name, QSize cover) {
  if (data.isEmpty()) {
    throw PictureError(QStringLiteral("无法读取图片“%1”：文件是空的").arg(name).toStdString());
  }
  return Decode(name, cover, [&](TovraniJpeg* jpeg) {
    return TovraniJpegOpenMemory(jpeg, reinterpret_cast<const unsigned char*>(data.constData()),
                                 static_cast<unsigned long>(data.size()));
  });
}

// The file must stay open until this returns, since the rows are read from it during decoding, not
// at opening.
QImage DecodeJpegFile(FILE* file, const QString& name, QSize cover) {
  return Decode(name, cover, [&](TovraniJpeg* jpeg) { return TovraniJpegOpenFile(jpeg, file); });
}

int ExifOrientation(std::span<const unsigned char> app1) {
  if (!StartsWithExif(app1)) return 1;
  const std::span<const unsigned char> tiff = app1.subspan(6);
  const std::size_t size = tiff.size();
  if (size < 8) return 1;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  const TiffReader read(tiff.data(), little);
  if (read.U16(2) != 42) return 1;
  const std::size_t ifd = read.U32(4);
  // Subtracting after the first comparison keeps a huge offset from wrapping round and passing the
  // check.
  if (ifd > size || size - ifd < 2) return 1;
  const unsigned entries = read.U16(ifd);
  for (unsigned i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and follow a two-byte count: with the directory at 8, entry 2
    // starts at 8 + 2 + 24 = 34.
    const std::size_t entry = ifd + 2 + 12 * std::size_t(i);
    if (entry > size || size - entry < 12) return 1;
    if (read.U16(entry) != kOrientationTag) continue;
    const unsigned type = read.U16(entry + 2);
    if (read.U32(entry + 4) < 1) return 1;
    std::uint32_t value = 0;
    if (type == kTiffShort) {
      // A short fills only the first two bytes of the four-byte value field. Read as a long, a
      // big-endian 6 would come out as 393216.
      value = read.U16(entry + 8);
    } else if (type == kTiffLong) {
      value = read.U32(entry + 8);
    }
    // Any other type leaves the value at 0, which falls back to 1 like every number outside 1 to
    // 8.
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

QSize OrientedSize(QSize stored, int orientation) {
  return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}

QImage ApplyOrientation(const QImage& image, int orientation) {
  // Qt's y axis points down, so rotate(90) turns the picture clockwise.
  const QTransform clockwise = QTransform().rotate(90);
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return image.mirrored(true, true);
    case 4:
      return image.mirrored(false, true);
    // Orientations 5 and 7 are mirrored across a diagonal, made here from a quarter turn and one
    // flip; the flip must come after the turn, or the two cases change places.
    case 5:
      return image.transformed(clockwise).mirrored(true, false);
    case 6:
      return image.transformed(clockwise);
    case 7:
      return image.transformed(clockwise).mirrored(false, true);
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

int ChooseDctScale(QSize picture, QSize cover) {
  if (cover.isEmpty() || picture.isEmpty()) return 8;
  for (int eighths = 1; eighths < 8; ++eighths) {
    // libjpeg rounds the scaled size up.
    const qint64 width = (qint64(picture.width()) * eighths + 7) / 8;
    const qint64 height = (qint64(picture.height()) * eighths + 7) / 8;
    // For a 4000 x 3000 picture and a 1920 x 1080 cover, 3 eighths gives a width of only 1500, so
    // 4 eighths (2000 x 1500) is chosen.
    if (width >= cover.width() && height >= cover.height()) return eighths;
  }
  return 8;
}

}  // namespace tovrani
