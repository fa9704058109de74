// Deciding a list's encoding and turning away files that are no list at all.
#include "core/ListEncoding.h"

#include "core/Utf8.h"

namespace tovrani {

EncodingDetection DetectEncodingInDetail(std::string_view bytes) {
  // A few stray bytes (a Latin-1 "José" pasted into a UTF-8 list) must not turn a whole
  // list into mojibake, while a GBK list read as UTF-8 is mostly malformed: in GBK text
  // only about one character in ten happens to form a well-formed UTF-8 sequence.
  const bool bom = bytes.starts_with(kUtf8Bom);
  if (bom) bytes.remove_prefix(kUtf8Bom.size());
  bool hasHighByte = false;
  if (IsValidUtf8(bytes, hasHighByte))
    return {bom || hasHighByte ? TextEncoding::Utf8 : TextEncoding::Gbk, true};
  const Utf8Census census = CountUtf8(bytes, kUtf8CensusPieces);
  const bool utf8 =
      bom ? census.Valid + 1 >= census.Invalid : census.Valid >= kUtf8Majority * census.Invalid;
  return {utf8 ? TextEncoding::Utf8 : TextEncoding::Gbk, false};
}

TextEncoding DetectEncoding(std::string_view bytes) {
  return DetectEncodingInDetail(bytes).Encoding;
}

bool LooksLikeBinaryFile(std::string_view b) {
  auto at = [&](size_t offset, std::string_view signature) {
    return b.size() >= offset + signature.size() && b.substr(offset, signature.size()) == signature;
  };
  using namespace std::string_view_literals;
  if (at(0, "PK\x03\x04"sv) || at(0, "PK\x05\x06"sv) || at(0, "PK\x07\x08"sv)) return true;
  if (at(0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return true;  // OLE compound file
  if (at(0, "%PDF-"sv) || at(0, "\x89PNG\r\n\x1A\n"sv) || at(0, "\xFF\xD8\xFF"sv)) return true;
  if (at(0, "GIF87a"sv) || at(0, "GIF89a"sv) ||
      at(0,
         "\x7F"
         "ELF"sv))
    return true;
  // "BM" and "MZ" can begin a name, so the rest of the header must agree: a bitmap's four
  // reserved bytes are zero; a program's header points at its "PE" signature.
  if (at(0, "BM"sv) && at(6, "\0\0\0\0"sv)) return true;
  if (at(0, "MZ"sv) && b.size() >= 64) {
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    const size_t pe = u[60] | u[61] << 8 | size_t{u[62]} << 16 | size_t{u[63]} << 24;
    if (at(pe, "PE\0\0"sv)) return true;
  }
  return false;
}

}  // namespace tovrani
