#include "platform/PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/FileMessages.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

enum class PictureKind { kBmp, kJpeg, kPng };

// A real progressive picture has a few dozen scans at most; a file made of hundreds of tiny
// scans keeps libjpeg busy walking every block of a big picture once per scan, for minutes.
constexpr int kMostScans = 500;

PictureKind KindOf(const QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == QLatin1String("bmp")) return PictureKind::kBmp;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return PictureKind::kJpeg;
  if (suffix == QLatin1String("png")) return PictureKind::kPng;
  throw PictureError(
      QStringLiteral("不支持的图片格式：“%1”（只能使用 .bmp、.jpg、.jpeg 或 .png 图片）")
          .arg(name)
          .toStdString());
}

[[noreturn]] void ThrowEmpty(const QString& name) {
  throw PictureError(QStringLiteral("无法读取图片“%1”：文件是空的").arg(name).toStdString());
}

[[noreturn]] void ThrowDamagedJpeg(const QString& name) {
  throw PictureError(
      QStringLiteral("无法打开图片“%1”：图片文件已损坏或不完整").arg(name).toStdString());
}

[[noreturn]] void ThrowNotJpeg(const QString& name) {
  throw PictureError(
      QStringLiteral("无法打开图片“%1”：文件的内容不是 JPEG 图片（可能是别的文件改了扩展名）")
          .arg(name)
          .toStdString());
}

[[noreturn]] void ThrowDamagedBmp(const QString& name) {
  throw PictureError(
      QStringLiteral("无法读取 BMP 图片“%1”：文件已损坏或不是 BMP 格式").arg(name).toStdString());
}

[[noreturn]] void ThrowUnreadable(const FileError& error) {
  throw PictureError(DescribeFileError(error).toStdString());
}

QImage ForTheStage(const QImage& image) {
  if (image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return image.convertToFormat(QImage::Format_RGB32);
}

// Reads the size a BMP header claims, for two things Qt's reader does not do: it refuses a
// header claiming more pixels than it would ever read without telling the size, so such a file
// is reported here as too large rather than as damaged; and it fills in whatever rows a cut
// file lacks, so an uncompressed file shorter than its rows is refused here as damaged.
void CheckBmpHeader(QIODevice* device, const QString& name, QSize cover) {
  const QByteArray head = device->peek(34);
  if (head.size() < 26 || !head.startsWith("BM")) return;
  const char* at = head.constData();
  const quint32 headerSize = qFromLittleEndian<quint32>(at + 14);
  qint64 width = 0, height = 0, bits = 0, compression = 0;
  if (headerSize == 12) {  // the old OS/2 header, with 16-bit sizes
    width = qFromLittleEndian<quint16>(at + 18);
    height = qFromLittleEndian<quint16>(at + 20);
    bits = qFromLittleEndian<quint16>(at + 24);
  } else if (headerSize >= 40 && head.size() >= 34) {  // height is negative when top down
    width = std::abs(qint64(qFromLittleEndian<qint32>(at + 18)));
    height = std::abs(qint64(qFromLittleEndian<qint32>(at + 22)));
    bits = qFromLittleEndian<quint16>(at + 28);
    compression = qFromLittleEndian<quint32>(at + 30);
  }
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return;
  CheckPictureSize(name, QSize(int(width), int(height)), cover, PictureCoding::kWhole);
  constexpr qint64 kRgb = 0, kBitFields = 3;  // the uncompressed layouts
  if (compression != kRgb && compression != kBitFields) return;
  const qint64 rowBytes = (width * bits + 31) / 32 * 4;
  const qint64 pixelsAt = qFromLittleEndian<quint32>(at + 10);
  if (device->size() < pixelsAt + rowBytes * height) ThrowDamagedBmp(name);
}

QImage ReadBmp(QIODevice* device, const QString& name, QSize cover) {
  QImageReader reader(device, "bmp");
  reader.setAutoDetectImageFormat(false);
  CheckBmpHeader(device, name, cover);
  // Qt gives the header's height as it is: negative for rows stored top down.
  QSize size = reader.size();
  if (size.width() <= 0 || size.height() == 0) ThrowDamagedBmp(name);
  size.setHeight(std::abs(size.height()));
  CheckPictureSize(name, size, cover, PictureCoding::kWhole);
  const QSize decoded = CoverSize(size, cover);
  if (decoded != size) reader.setScaledSize(decoded);
  QImage image;
  if (!reader.read(&image) || image.isNull()) ThrowDamagedBmp(name);
  return ForTheStage(image);
}

// What Qt's JPEG reader does not tell about a file and the loader needs to know, read from its
// markers: the frame (SOFn) and the scans (SOS).
struct JpegLayout {
  bool frame = false;
  int components = 0;
  bool progressive = false;
  // Scans that hold only some of the components make libjpeg keep every coefficient of the
  // picture, as a progressive file does.
  bool partialScans = false;
  bool adobeMarker = false;
  int scans = 0;
};

quint16 Big16(const QByteArray& bytes, qsizetype at) {
  return qFromBigEndian<quint16>(bytes.constData() + at);
}

// Walks the segments from SOI to the first scan, then counts the scan markers in the rest
// (entropy-coded data never holds FF DA, as every FF in it is followed by 00 or a restart
// marker). Leaves the device where it was. Empty when the file does not start as a JPEG.
std::optional<JpegLayout> ReadJpegLayout(QIODevice* device) {
  const qint64 start = device->pos();
  struct Rewind {
    QIODevice* device;
    qint64 at;
    ~Rewind() { device->seek(at); }
  } rewind{device, start};
  if (device->read(3) != QByteArray("\xff\xd8\xff", 3)) return std::nullopt;
  device->seek(start + 2);

  JpegLayout layout;
  for (;;) {
    QByteArray head = device->read(2);
    while (head.size() == 2 && uchar(head[1]) == 0xFF) head = head.mid(1) + device->read(1);
    if (head.size() < 2 || uchar(head[0]) != 0xFF) return layout;  // cut, or not a marker
    const uchar marker = uchar(head[1]);
    if (marker == 0xD9) return layout;                                   // the end before any scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    const QByteArray length = device->read(2);
    if (length.size() < 2 || Big16(length, 0) < 2) return layout;
    const qint64 next = device->pos() + Big16(length, 0) - 2;
    const QByteArray body = device->read(std::min<qint64>(Big16(length, 0) - 2, 16));
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && body.size() >= 6) {
      layout.frame = true;
      layout.components = uchar(body[5]);
      layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    } else if (marker == 0xEE && body.startsWith("Adobe")) {
      layout.adobeMarker = true;
    } else if (marker == 0xDA) {
      if (body.isEmpty()) return layout;
      layout.partialScans = uchar(body[0]) < layout.components;
      break;
    }
    if (next > device->size() || !device->seek(next)) return layout;
  }

  layout.scans = 1;
  bool afterFf = false;
  for (QByteArray chunk; !(chunk = device->read(64 * 1024)).isEmpty();) {
    const char* at = chunk.constData();
    const char* end = at + chunk.size();
    if (afterFf && uchar(*at) == 0xDA) ++layout.scans;
    while ((at = static_cast<const char*>(std::memchr(at, 0xFF, std::size_t(end - at)))) !=
           nullptr) {
      if (++at == end) break;
      if (uchar(*at) == 0xDA) ++layout.scans;
    }
    afterFf = uchar(chunk.back()) == 0xFF;
    if (layout.scans > kMostScans) break;
  }
  return layout;
}

// libjpeg's warnings about the data it is decoding. Qt's JPEG reader passes them on to the log
// and still returns a picture, grey from the damage down; they are the only sign of corrupt
// data in the middle of a file.
class JpegWarningWatch {
 public:
  JpegWarningWatch() : previous_(qInstallMessageHandler(Handle)) { watch_ = this; }
  ~JpegWarningWatch() {
    qInstallMessageHandler(previous_);
    watch_ = nullptr;
  }
  JpegWarningWatch(const JpegWarningWatch&) = delete;
  JpegWarningWatch& operator=(const JpegWarningWatch&) = delete;

  bool SawDamage() const { return damage_; }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (watch_ != nullptr && type == QtWarningMsg && context.category != nullptr &&
        std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
      // libjpeg's words for data that is cut short, out of step or wrongly coded.
      for (const char* damage :
           {"Corrupt JPEG data", "Premature end", "Inconsistent progression"}) {
        if (text.startsWith(QLatin1String(damage))) watch_->damage_ = true;
      }
    }
    if (watch_ != nullptr && watch_->previous_ != nullptr) watch_->previous_(type, context, text);
  }

  static inline JpegWarningWatch* watch_ = nullptr;
  QtMessageHandler previous_;
  bool damage_ = false;
};

// Whether libjpeg stopped at the file's own end marker. Qt's reader hands libjpeg a made-up end
// marker when the data runs out and leaves the device just after the last byte libjpeg used,
// so a file cut short leaves it after something else; bytes after a real end marker (a phone's
// motion photo, say) are never read.
bool EndedAtEndMarker(QIODevice* device) {
  const qint64 end = device->pos();
  if (end < 2 || !device->seek(end - 2)) return false;
  return device->read(2) == QByteArray("\xff\xd9", 2);
}

QImage ReadJpeg(QIODevice* device, const QString& name, QSize cover) {
  const std::optional<JpegLayout> layout = ReadJpegLayout(device);
  if (!layout) ThrowNotJpeg(name);
  if (!layout->frame || layout->scans == 0 || layout->scans > kMostScans) ThrowDamagedJpeg(name);
  // libjpeg reads four components as CMYK the way Photoshop writes it (255: no ink), and only
  // an Adobe marker says so; without it the colours would come out wrong, mostly black.
  if (layout->components == 4 && !layout->adobeMarker) {
    throw PictureError(QStringLiteral("无法打开图片“%1”：图片使用了本软件无法正确显示的 CMYK "
                                      "颜色，请用图片软件另存为普通的 RGB 格式 JPEG")
                           .arg(name)
                           .toStdString());
  }

  QImageReader reader(device, "jpeg");
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (stored.isEmpty()) ThrowDamagedJpeg(name);
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const QSize shown = turned ? stored.transposed() : stored;
  const PictureCoding coding = layout->progressive || layout->partialScans
                                   ? PictureCoding::kBuffered
                                   : PictureCoding::kReducible;
  CheckPictureSize(name, shown, cover, coding, layout->components);
  const QSize decoded = CoverSize(shown, cover);
  // Qt scales before it turns the picture.
  if (decoded != shown) reader.setScaledSize(turned ? decoded.transposed() : decoded);

  QImage image;
  bool read = false;
  bool damaged = false;
  {
    const JpegWarningWatch watch;
    read = reader.read(&image);
    damaged = watch.SawDamage();
  }
  if (!read || image.isNull() || damaged || !EndedAtEndMarker(device)) ThrowDamagedJpeg(name);
  return ForTheStage(image);
}

[[noreturn]] void ThrowDamagedPng(const QString& name) {
  throw PictureError(
      QStringLiteral("无法读取 PNG 图片“%1”：文件已损坏或不是 PNG 格式").arg(name).toStdString());
}

QImage ReadPng(QIODevice* device, const QString& name, QSize cover) {
  // Qt's PNG reader finds the size in the header without decoding; a PNG is decoded whole,
  // then reduced, as a BMP is.
  QImageReader reader(device, "png");
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (size.isEmpty()) ThrowDamagedPng(name);
  CheckPictureSize(name, size, cover, PictureCoding::kWhole);
  const QSize decoded = CoverSize(size, cover);
  if (decoded != size) reader.setScaledSize(decoded);
  QImage image;
  if (!reader.read(&image) || image.isNull()) ThrowDamagedPng(name);
  // The stage is opaque: a transparent part shows as black, as it would on the projector.
  if (image.hasAlphaChannel()) {
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    image = opaque;
  }
  return ForTheStage(image);
}

QImage ReadPicture(QIODevice* device, PictureKind kind, const QString& name, QSize cover) {
  switch (kind) {
    case PictureKind::kJpeg:
      return ReadJpeg(device, name, cover);
    case PictureKind::kPng:
      return ReadPng(device, name, cover);
    case PictureKind::kBmp:
      break;
  }
  return ReadBmp(device, name, cover);
}

QImage LoadResource(const QString& file, QSize cover) {
  QFile device(file);
  if (!device.open(QIODevice::ReadOnly))
    throw PictureError(QStringLiteral("无法读取图片“%1”").arg(file).toStdString());
  return LoadPictureData(device.readAll(), file, cover);
}

}  // namespace

QSize CoverSize(QSize picture, QSize cover) {
  if (picture.isEmpty() || cover.isEmpty()) return picture;
  const qint64 width = picture.width(), height = picture.height();
  // The direction that needs the larger share of the picture decides; the other is rounded
  // up, so that it still covers.
  qint64 newWidth, newHeight;
  if (qint64(cover.width()) * height >= qint64(cover.height()) * width) {
    newWidth = cover.width();
    newHeight = (height * cover.width() + width - 1) / width;
  } else {
    newHeight = cover.height();
    newWidth = (width * cover.height() + height - 1) / height;
  }
  if (newWidth >= width || newHeight >= height) return picture;
  return QSize(int(newWidth), int(newHeight));
}

qint64 DecodingBytes(QSize picture, QSize cover, PictureCoding coding, int components) {
  if (picture.isEmpty()) return 0;
  const qint64 width = picture.width(), height = picture.height();
  if (coding == PictureCoding::kWhole) return width * height * 4;
  // Qt's JPEG reader decodes at n/8 of the size, n the smallest that reaches the size asked
  // for in both directions (then scales the rest of the way); libjpeg rounds the size up.
  const QSize decoded = CoverSize(picture, cover);
  int eighths = 8;
  while (eighths > 1 && width * (eighths - 1) >= qint64(decoded.width()) * 8 &&
         height * (eighths - 1) >= qint64(decoded.height()) * 8) {
    --eighths;
  }
  const qint64 image = ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) * 4;
  if (coding == PictureCoding::kReducible) return image;
  return image + width * height * std::max(components, 1) * 2;
}

void CheckPictureSize(const QString& name, QSize picture, QSize cover, PictureCoding coding,
                      int components) {
  if (DecodingBytes(picture, cover, coding, components) <= kMostPictureMemory) return;
  throw PictureError(QStringLiteral("图片“%1”太大（%2 × %3 像素），软件无法打开")
                         .arg(name)
                         .arg(picture.width())
                         .arg(picture.height())
                         .toStdString());
}

QImage LoadPicture(const QString& file, QSize cover) {
  // Files inside the program's resources (":/…") are only reachable through QFile.
  if (file.startsWith(QLatin1Char(':'))) return LoadResource(file, cover);
  return LoadPicture(PathFromQString(file), cover);
}

QImage LoadPicture(const std::filesystem::path& file, QSize cover) {
  const QString name = DisplayPath(file);
  const PictureKind kind = KindOf(name);
  std::optional<OpenFile> opened;
  try {
    opened.emplace(OpenForReading(file, kMostPictureBytes));
  } catch (const FileError& error) {
    ThrowUnreadable(error);
  }
  if (opened->Size == 0) ThrowEmpty(name);
  // The reader reads the file already opened and checked, through its descriptor: a name of
  // any bytes is never turned back into text, and a big photo's compressed bytes are streamed
  // rather than held.
  QFile device;
  if (!device.open(opened->Descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    ThrowUnreadable(FileError(file, FileProblem::kReadFailed, errno));
  return ReadPicture(&device, kind, name, cover);
}

QImage LoadPictureData(const QByteArray& data, const QString& name, QSize cover) {
  const PictureKind kind = KindOf(name);
  if (data.isEmpty()) ThrowEmpty(name);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  return ReadPicture(&buffer, kind, name, cover);
}

}  // namespace tovrani
