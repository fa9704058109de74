// Makes the icons the installers need from the artwork's icon (assets/icon.png, 256 × 256):
// assets/icon.ico for the Windows program (PNG images of 16 to 256 pixels in one .ico, the
// form Windows has read since Vista), and assets/icons/tovrani-SIZE.png for the desktop's
// hicolor theme. Scaled with Qt's smooth filter, so two runs give the same files.
//
//   make-icons [ASSETS_FOLDER]      (default: the source assets/ folder)

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifndef TOVRANI_ASSETS_DIR
#define TOVRANI_ASSETS_DIR "assets"
#endif

namespace {

QImage Scaled(const QImage& icon, int size) {
  return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void PutLe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// ICONDIR, then one ICONDIRENTRY per image, then the PNG images themselves.
QByteArray IcoOf(const QImage& icon, const std::vector<int>& sizes) {
  std::vector<QByteArray> images;
  for (int size : sizes) images.push_back(PngOf(Scaled(icon, size)));
  QByteArray out;
  PutLe(out, 0, 2);  // reserved
  PutLe(out, 1, 2);  // an icon
  PutLe(out, static_cast<std::uint32_t>(sizes.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 is 256
    PutLe(out, side, 1);
    PutLe(out, side, 1);
    PutLe(out, 0, 1);   // no palette
    PutLe(out, 0, 1);   // reserved
    PutLe(out, 1, 2);   // colour planes
    PutLe(out, 32, 2);  // bits per pixel
    PutLe(out, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLe(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  return out;
}

bool Write(const QString& file, const QByteArray& bytes) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "make-icons: cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString folder =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TOVRANI_ASSETS_DIR);
  const QImage icon =
      QImage(folder + QStringLiteral("/icon.png")).convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull()) {
    std::fprintf(stderr, "make-icons: cannot read %s/icon.png\n", qPrintable(folder));
    return 1;
  }
  bool ok =
      Write(folder + QStringLiteral("/icon.ico"), IcoOf(icon, {16, 24, 32, 48, 64, 128, 256}));
  QDir().mkpath(folder + QStringLiteral("/icons"));
  for (int size : {48, 128, 256})
    ok = Write(folder + QStringLiteral("/icons/tovrani-%1.png").arg(size),
               PngOf(Scaled(icon, size))) &&
         ok;
  return ok ? 0 : 1;
}
