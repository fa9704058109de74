// What a list file's bytes are before any line of it is read: text in which encoding, or
// not text at all. The pool's builder asks both (see EntryPool.h); the decision rests on
// the UTF-8 checks of Utf8.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/TextEncoding.h"

namespace tovrani {

// Which encoding a list's bytes (after any UTF-16 list has become UTF-8) are in. A list is
// UTF-8 when its well-formed multi-byte UTF-8 characters outnumber its malformed ones by
// at least kUtf8Majority to one; with a UTF-8 byte-order mark (itself counted as one
// character), when they are at least as many. GBK otherwise, and for pure ASCII. A list
// that is not wholly well-formed is judged on its first kUtf8CensusPieces characters and
// malformed pieces: tens of thousands of names are decided long before, and a big GBK list
// is not walked through twice.
TextEncoding DetectEncoding(std::string_view bytes);
inline constexpr std::size_t kUtf8Majority = 4;
inline constexpr std::size_t kUtf8CensusPieces = 65536;

// DetectEncoding's answer, and whether every byte after any byte-order mark is part of a
// well-formed UTF-8 character, in which case no single entry needs a check of its own.
struct EncodingDetection {
  TextEncoding Encoding;
  bool WellFormedUtf8;
};
EncodingDetection DetectEncodingInDetail(std::string_view bytes);

// True when the bytes start like a file of a common binary format: a ZIP archive (which is
// what .xlsx and .docx files are), an OLE compound file (.xls, .doc), a PDF, a PNG, JPEG,
// GIF or BMP picture, or an ELF or PE program.
bool LooksLikeBinaryFile(std::string_view bytes);

}  // namespace tovrani
