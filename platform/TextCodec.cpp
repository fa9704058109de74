#include "platform/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace tovrani {

QString ShowText(std::string_view bytes, TextEncoding encoding) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (encoding == TextEncoding::Utf8) return QString::fromUtf8(view);
  // The decoder keeps a lead byte at the very end waiting for more input and drops it;
  // a line feed after the text closes any such character, so it shows as a replacement
  // character instead of silently losing the byte. The line feed is taken off again.
  QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
  if (!gbk.isValid()) gbk = QStringDecoder("GB18030", QStringDecoder::Flag::Stateless);
  QByteArray closed(bytes.data(), static_cast<qsizetype>(bytes.size()));
  closed.append('\n');
  QString text = gbk.decode(closed);
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

std::filesystem::path PathFromQString(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString QStringFromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

}  // namespace tovrani
