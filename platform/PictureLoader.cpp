#include "platform/PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileMessages.h"
#include "platform/JpegDecoder.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

enum class PictureKind { kBmp, kJpeg };

// Qt refuses, with no more than a log line, to read a picture whose image would take more
// than its allocation limit (256 MB by default); a picture at our own limit takes 4 bytes a
// pixel and must still get through.
constexpr int kAllocationLimitMb = int((kMaxPicturePixels * 4) >> 20) + 20;

PictureKind KindOf(const QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == QLatin1String("bmp")) return PictureKind::kBmp;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return PictureKind::kJpeg;
  throw PictureError(QStringLiteral("不支持的图片格式：“%1”（只能使用 .bmp、.jpg 或 .jpeg 图片）")
                         .arg(name)
                         .toStdString());
}

[[noreturn]] void ThrowEmpty(const QString& name) {
  throw PictureError(QStringLiteral("无法读取图片“%1”：文件是空的").arg(name).toStdString());
}

// Qt refuses a BMP header claiming more pixels than it would ever read, without telling the
// size; the claim is read here so that such a file is reported as too large, not as damaged.
void CheckClaimedBmpSize(QIODevice* device, const QString& name) {
  const QByteArray head = device->peek(26);
  if (head.size() < 26 || !head.startsWith("BM")) return;
  const char* at = head.constData();
  const quint32 headerSize = qFromLittleEndian<quint32>(at + 14);
  if (headerSize == 12) {  // the old OS/2 header, with 16-bit sizes
    CheckPictureSize(name, qFromLittleEndian<quint16>(at + 18),
                     qFromLittleEndian<quint16>(at + 20));
  } else if (headerSize >= 40) {  // height is negative for rows stored top down
    CheckPictureSize(name, std::abs(qint64(qFromLittleEndian<qint32>(at + 18))),
                     std::abs(qint64(qFromLittleEndian<qint32>(at + 22))));
  }
}

QImage ReadBmp(QIODevice* device, const QString& name) {
  const int limit = QImageReader::allocationLimit();
  if (limit != 0 && limit < kAllocationLimitMb)
    QImageReader::setAllocationLimit(kAllocationLimitMb);

  const auto damaged = [&name] {
    return PictureError(
        QStringLiteral("无法读取 BMP 图片“%1”：文件已损坏或不是 BMP 格式").arg(name).toStdString());
  };
  QImageReader reader(device, "bmp");
  reader.setAutoDetectImageFormat(false);
  CheckClaimedBmpSize(device, name);
  // Qt gives the header's height as it is: negative for rows stored top down.
  const QSize size = reader.size();
  if (size.width() <= 0 || size.height() == 0) throw damaged();
  CheckPictureSize(name, size.width(), std::abs(qint64(size.height())));
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw damaged();
  if (image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return image.convertToFormat(QImage::Format_RGB32);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

QImage LoadResource(const QString& file, QSize cover) {
  QFile device(file);
  if (!device.open(QIODevice::ReadOnly))
    throw PictureError(QStringLiteral("无法读取图片“%1”").arg(file).toStdString());
  return LoadPictureData(device.readAll(), file, cover);
}

[[noreturn]] void ThrowUnreadable(const FileError& error) {
  throw PictureError(DescribeFileError(error).toStdString());
}

}  // namespace

void CheckPictureSize(const QString& name, qint64 width, qint64 height) {
  if (width * height <= kMaxPicturePixels) return;
  throw PictureError(QStringLiteral("图片“%1”太大（%2 × %3 像素），最多支持一亿像素")
                         .arg(name)
                         .arg(width)
                         .arg(height)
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
  if (opened->Size() == 0) ThrowEmpty(name);
  if (kind == PictureKind::kBmp) {
    std::string bytes;
    try {
      bytes = ReadAll(*opened, file, kMostPictureBytes);
    } catch (const FileError& error) {
      ThrowUnreadable(error);
    }
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    buffer.open(QIODevice::ReadOnly);
    return ReadBmp(&buffer, name);
  }
  // A JPEG is streamed from the file rather than read whole, which keeps a big photo's
  // compressed bytes out of memory while it is decoded.
  const std::unique_ptr<std::FILE, FileCloser> stream(::fdopen(opened->Descriptor(), "rb"));
  if (!stream) ThrowUnreadable(FileError(file, FileProblem::kReadFailed, errno));
  opened->Release();
  return DecodeJpegFile(stream.get(), name, cover);
}

QImage LoadPictureData(const QByteArray& data, const QString& name, QSize cover) {
  const PictureKind kind = KindOf(name);
  if (data.isEmpty()) ThrowEmpty(name);
  if (kind == PictureKind::kJpeg) return DecodeJpeg(data, name, cover);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  return ReadBmp(&buffer, name);
}

}  // namespace tovrani
