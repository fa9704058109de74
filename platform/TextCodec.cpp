#include "platform/TextCodec.h"

#include <QFile>
#include <QStringDecoder>

namespace tovrani {

QString ShowText(std::string_view bytes, TextEncoding encoding) {
  const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (encoding == TextEncoding::Utf8) return QString::fromUtf8(view);
  QStringDecoder gbk("GBK");
  if (!gbk.isValid()) gbk = QStringDecoder("GB18030");
  return gbk.decode(view);
}

std::filesystem::path PathFromQString(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString QStringFromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

}  // namespace tovrani
