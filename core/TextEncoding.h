// The two encodings a list's text can be in. Names and remarks stay the file's own bytes;
// the pool says which encoding they are in, and the stage and the text codec read them by
// it. Nothing else lives here, so they need not include the whole pool.
#pragma once

namespace tovrani {

enum class TextEncoding { Gbk, Utf8 };

// The Windows code page of GBK text, which Chinese Windows also uses for "ANSI" text such as
// the paths in the earlier Windows program's settings files.
inline constexpr unsigned kChineseCodePage = 936;

}  // namespace tovrani
