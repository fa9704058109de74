// Both forms of the settings file's path text. Linux: a path is bytes, and the file holds
// them as they are (a name that is not UTF-8 goes back to the system unchanged). Windows:
// the settings files of the earlier Windows program hold paths in code page 936 (what
// Chinese Windows calls ANSI), so a file written by an earlier installation keeps working;
// a path with a character outside that code page is not written at all rather than written
// as a different path ('?' or a look-alike letter from a "best fit" table). The file's other
// text follows the same rule, with the reading of earlier versions' UTF-8 described in the
// header.
#include "core/PathText.h"

#include <algorithm>

#include "core/TextEncoding.h"
#include "core/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrani {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32

namespace {

// Wide text in a code page; nothing when a character has no exact form there (no '?' and
// no "best fit" look-alike; the UTF-8 code page takes no flags).
std::optional<std::string> Narrow(unsigned codePage, std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int size =
      ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                            nullptr, usedDefaultOut);
  if (size <= 0 || usedDefault) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                        size, nullptr, usedDefaultOut);
  if (usedDefault) return std::nullopt;
  return text;
}

// Text of a code page as wide text; nothing when the bytes are not text of that code page.
std::optional<std::wstring> Widen(unsigned codePage, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
  return wide;
}

}  // namespace

// Backslashes, as Explorer and the earlier program write a path, whatever separators it was
// built with (Qt's file chooser gives forward slashes).
std::optional<std::string> IniTextFromPath(const std::filesystem::path& path) {
  std::wstring text = path.native();
  std::replace(text.begin(), text.end(), L'/', L'\\');
  return Narrow(kChineseCodePage, text);
}

std::filesystem::path PathFromIniText(std::string_view text) {
  const std::optional<std::wstring> wide = Widen(kChineseCodePage, text);
  return wide ? std::filesystem::path(*wide) : std::filesystem::path();
}

std::optional<std::string> IniTextFromUtf8(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  const std::optional<std::wstring> wide = Widen(CP_UTF8, utf8);
  if (!wide) return std::nullopt;
  std::optional<std::string> text = Narrow(kChineseCodePage, *wide);
  if (!text || Utf8FromIniText(*text) == utf8) return text;
  // Code page 936 bytes that are well-formed UTF-8 as well ("一" alone, D2 BB, spells "һ")
  // would read back as that UTF-8; such text is written in UTF-8, which reads back as
  // itself, as earlier versions wrote it.
  return std::string(utf8);
}

std::optional<std::string> Utf8FromIniText(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  const std::optional<std::wstring> wide = Widen(kChineseCodePage, text);
  if (!wide) return std::nullopt;
  return Narrow(CP_UTF8, *wide);
}

#else

std::optional<std::string> IniTextFromUtf8(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return std::string(utf8);
}

std::optional<std::string> Utf8FromIniText(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> IniTextFromPath(const std::filesystem::path& path) {
  return path.native();
}

std::filesystem::path PathFromIniText(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

#endif

}  // namespace tovrani
