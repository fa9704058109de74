#include "platform/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace tovrani {

namespace {

// The decoder is looked up once: finding a codec by name is far dearer than using it. It
// keeps no state between texts, and only the GUI thread decodes.
QStringDecoder& GbkDecoder() {
  static QStringDecoder decoder = [] {
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    if (!gbk.isValid()) gbk = QStringDecoder("GB18030", QStringDecoder::Flag::Stateless);
    return gbk;
  }();
  return decoder;
}

}  // namespace

bool GbkDecoderAvailable() { return GbkDecoder().isValid(); }

QString ShowText(std::string_view bytes, TextEncoding encoding) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (encoding == TextEncoding::Utf8) return QString::fromUtf8(view);
  if (!GbkDecoderAvailable())
    return bytes.empty() ? QString() : QString(QChar::ReplacementCharacter);
  // The decoder keeps a lead byte at the very end waiting for more input and drops it;
  // a line feed after the text closes any such character, so it shows as a replacement
  // character instead of silently losing the byte. The line feed is taken off again.
  QStringDecoder& gbk = GbkDecoder();
  QByteArray closed(bytes.data(), static_cast<qsizetype>(bytes.size()));
  closed.append('\n');
  QString text = gbk.decode(closed);
  if (text.endsWith(u'\n')) text.chop(1);
  // Byte 0xFF is no character of code page 936; ICU's GBK table still gives it a private-use
  // code point (U+F8F5), which a font shows as a box or nothing at all. It is not text, so
  // it shows as every other such byte does.
  text.replace(QChar(0xF8F5), QChar::ReplacementCharacter);
  return text;
}

QString ShowTextAtMost(std::string_view bytes, TextEncoding encoding, qsizetype mostChars) {
  // No character takes more than four bytes, so this prefix holds more than enough.
  const auto mostBytes = static_cast<std::size_t>(mostChars) * 4 + 4;
  if (bytes.size() <= mostBytes) {
    QString text = ShowText(bytes, encoding);
    if (text.size() <= mostChars) return text;
    return text.left(mostChars) + QChar(0x2026);
  }
  return ShowText(bytes.substr(0, mostBytes), encoding).left(mostChars) + QChar(0x2026);
}

std::filesystem::path PathFromQString(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString QStringFromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

QString DisplayPath(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return ShowText(bytes, TextEncoding::Gbk);
}

std::filesystem::path PathFromChosen(const QString& chosen) {
  const std::filesystem::path direct = PathFromQString(chosen);
  std::error_code ec;
  if (std::filesystem::exists(direct, ec)) return direct;
  std::filesystem::path resolved;
  for (const std::filesystem::path& part : direct) {
    std::filesystem::path next = resolved / part;
    if (!resolved.empty() && !std::filesystem::exists(next, ec)) {
      const QString wanted = QFile::decodeName(part.native().c_str());
      for (const auto& item : std::filesystem::directory_iterator(resolved, ec)) {
        const std::filesystem::path name = item.path().filename();
        if (QFile::decodeName(name.native().c_str()) == wanted || DisplayPath(name) == wanted) {
          next = resolved / name;
          break;
        }
      }
    }
    resolved = std::move(next);
  }
  return resolved;
}

}  // namespace tovrani
