// Feeds arbitrary bytes to the picture loader as a JPEG held in memory, the way the built-in
// stage picture is decoded (through Qt's JPEG reader). Bad data must end in PictureError; anything
// else that escapes, a crash, a leak or a sanitizer report is a finding. A picture that loads must
// be a sane one.
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "platform/PictureLoader.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's JPEG reader is a plugin, found through the application object; the limit is the
  // program's own, set as its main routine sets it.
  static QCoreApplication app(*argc, *argv);
  QImageReader::setAllocationLimit(tovrani::kPictureAllocationLimitMb);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const QImage image =
        tovrani::LoadPictureData(bytes, QStringLiteral("fuzz.jpg"), QSize(640, 480));
    Check(!image.isNull());
    Check(image.format() == QImage::Format_RGB32);
    Check(qint64(image.width()) * image.height() * 4 <= tovrani::kMostPictureMemory);
  } catch (const tovrani::PictureError&) {
  }
  return 0;
}
