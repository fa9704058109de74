/*
 * Turns text into a QR code image built from whole device pixels. One shared encoding step yields
 * a code or nothing, and both the side count and the drawing start from it, so text too long to
 * encode gives 0 from one and a null image from the other. The drawing settles the module size by
 * whole-number division, then paints the dark modules onto a white square.
 */
#include "platform/QrCode.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <optional>
#include <qrcodegen/qrcodegen.hpp>
#include <vector>

namespace tovrani {
namespace {

using qrcodegen::QrCode;

// The generator reads text as a C string; a text holding a NUL goes in as bytes whole.
std::optional<QrCode> Encode(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  try {
    if (!utf8.contains('\0')) return QrCode::encodeText(utf8.constData(), QrCode::Ecc::MEDIUM);
    return QrCode::encodeBinary(std::vector<std::uint8_t>(utf8.begin(), utf8.end()),
                                QrCode::Ecc::MEDIUM);
  } catch (const qrcodegen::data_too_long&) {
    return std::nullopt;
  }
}

}  // namespace

int QrCodeSide(const QString& text) {
  const std::optional<QrCode> code = Encode(text);
  return code ? code->getSize() + 2 * kQrQuietModules : 0;
}

// A side of 37 modules within 400 pixels gives 10 pixels a module, so the image is 370 pixels wide
// and the other 30 go unused.
int QrModulePixels(int side, int mostDevicePixels) {
  return side > 0 && mostDevicePixels > 0 ? mostDevicePixels / side : 0;
}

QImage RenderQrCode(const QString& text, int mostDevicePixels, qreal devicePixelRatio) {
  const std::optional<QrCode> code = Encode(text);
  if (!code) return {};
  const int modules = code->getSize();
  const int module = QrModulePixels(modules + 2 * kQrQuietModules, mostDevicePixels);
  if (module == 0) return {};
  const int pixels = (modules + 2 * kQrQuietModules) * module;
  // One byte a pixel, so pixel counts serve directly as byte counts in memset and memcpy below.
  QImage image(pixels, pixels, QImage::Format_Grayscale8);
  if (image.isNull()) return {};
  image.fill(255);
  const int margin = kQrQuietModules * module;
  for (int y = 0; y < modules; ++y) {
    uchar* row = image.scanLine(margin + y * module);
    for (int x = 0; x < modules; ++x) {
      if (code->getModule(x, y)) std::memset(row + margin + x * module, 0, size_t(module));
    }
    // The module's other pixel rows are copies of its first.
    for (int copy = 1; copy < module; ++copy)
      std::memcpy(image.scanLine(margin + y * module + copy), row, size_t(pixels));
  }
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

}  // namespace tovrani
