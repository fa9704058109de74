// Text and paths, with a Windows form where Qt's own does not serve: a Qt built for
// Windows without ICU has no GBK decoder, so code page 936 is decoded by the system there;
// and a Windows path is UTF-16, so it crosses from a QString as wide text.
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/PathText.h"
#include "core/ShownPrefix.h"
#include "core/WinnersRecord.h"

namespace tovrani {

namespace {

#ifdef _WIN32
// One character of code page 936 (one or two bytes); nothing when the bytes are none.
std::optional<QChar> Cp936Char(const char* bytes, int size) {
  wchar_t wide[2];
  const int got =
      ::MultiByteToWideChar(kChineseCodePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2);
  if (got != 1) return std::nullopt;
  return QChar(static_cast<char16_t>(wide[0]));
}

// The whole text in one call when it is all valid, as nearly every name is; otherwise
// character by character, each invalid byte (or a lead byte with its trail byte) shown as a
// replacement character, as ICU's decoder shows it.
QString DecodeCp936(std::string_view bytes) {
  if (bytes.empty()) return QString();
  const int size = static_cast<int>(bytes.size());
  const int length =
      ::MultiByteToWideChar(kChineseCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length > 0) {
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(kChineseCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                          length);
    return QString::fromStdWString(wide);
  }
  QString text;
  text.reserve(size);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += QChar(lead);
      ++i;
      continue;
    }
    if (lead >= 0x81 && lead <= 0xFE && i + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      if (trail >= 0x40 && trail != 0x7F && trail != 0xFF) {
        text += Cp936Char(bytes.data() + i, 2).value_or(QChar::ReplacementCharacter);
        i += 2;
        continue;
      }
    }
    text += Cp936Char(bytes.data() + i, 1).value_or(QChar::ReplacementCharacter);
    ++i;
  }
  return text;
}
#endif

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

bool GbkDecoderAvailable() {
#ifdef _WIN32
  return true;  // the system's code page 936 stands in for Qt's
#else
  return GbkDecoder().isValid();
#endif
}

namespace {

// GBK bytes to text, each byte that is not text a replacement character, never an error.
QString DecodeGbk(std::string_view bytes) {
#ifdef _WIN32
  if (!GbkDecoder().isValid()) return DecodeCp936(bytes);
#endif
  if (!GbkDecoderAvailable())
    return bytes.empty() ? QString() : QString(QChar::ReplacementCharacter);
  // The decoder keeps a lead byte at the very end waiting for more input and drops it;
  // a line feed after the text closes any such character, so it shows as a replacement
  // character instead of silently losing the byte. The line feed is taken off again.
  QByteArray closed(bytes.data(), static_cast<qsizetype>(bytes.size()));
  closed.append('\n');
  QString text = GbkDecoder().decode(closed);
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

}  // namespace

QString DecodeText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8)
    return QString::fromUtf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  QString text = DecodeGbk(bytes);
  // Byte 0xFF is no character of code page 936; ICU's GBK table still gives it a private-use
  // code point (U+F8F5), which a font shows as a box or nothing at all. It is not text, so
  // it shows as every other such byte does.
  text.replace(QChar(0xF8F5), QChar::ReplacementCharacter);
  return text;
}

QString DecodeStart(std::string_view bytes, TextEncoding encoding, qsizetype mostChars, bool* cut) {
  const std::size_t widestCharacter = encoding == TextEncoding::Utf8 ? 4 : 2;  // in bytes
  const std::string_view part =
      ShownPrefix(bytes, encoding, static_cast<std::size_t>(mostChars) * widestCharacter);
  QString text = DecodeText(part, encoding);
  if (cut) *cut = part.size() < bytes.size() || text.size() > mostChars;
  text.truncate(mostChars);
  return text;
}

QString DecodeAtMost(std::string_view bytes, TextEncoding encoding, qsizetype mostChars) {
  bool cut = false;
  const QString text = DecodeStart(bytes, encoding, mostChars, &cut);
  return cut ? text + QChar(0x2026) : text;
}

#ifdef _WIN32

std::filesystem::path PathFromQString(const QString& path) {
  return std::filesystem::path(path.toStdWString());
}

QString QStringFromPath(const std::string& path) {
  return QString::fromStdWString(PathFromUtf8(path).native());
}

// A Windows name is UTF-16 already: no bytes to guess at. Shown with the system's
// backslashes, as Explorer shows it, whatever separators the path was built with.
QString DisplayPath(const std::filesystem::path& path) {
  return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
}

std::filesystem::path PathFromChosen(const QString& chosen) { return PathFromQString(chosen); }

#else

std::filesystem::path PathFromQString(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString QStringFromPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

QString DisplayPath(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return DecodeText(bytes, TextEncoding::Gbk);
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

#endif

}  // namespace tovrani

namespace tovrani {
namespace {

// The winners record is read in core, which has no GBK table: a record that a spreadsheet
// saved again in GBK is read through this file's decoder, wherever the program or a test
// links the platform.
[[maybe_unused]] const bool recordDecoderSet = [] {
  SetRecordGbkDecoder(
      [](std::string_view gbk) { return DecodeText(gbk, TextEncoding::Gbk).toStdString(); });
  return true;
}();

}  // namespace
}  // namespace tovrani
