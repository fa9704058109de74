// Both forms of the settings file's path text. Linux: a path is bytes, and the file holds
// them as they are (a name that is not UTF-8 goes back to the system unchanged). Windows:
// the settings files of the earlier Windows program hold paths in code page 936 (what
// Chinese Windows calls ANSI), so a file written by an earlier installation keeps working;
// a path with a character outside that code page is not written at all rather than written
// as a different path ('?' or a look-alike letter from a "best fit" table).
#include "core/PathText.h"

#include "core/TextEncoding.h"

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

std::optional<std::string> IniTextFromPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return std::string();
  BOOL usedDefault = FALSE;
  const int size =
      ::WideCharToMultiByte(kChineseCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(kChineseCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                        static_cast<int>(wide.size()), text.data(), size, nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  return text;
}

std::filesystem::path PathFromIniText(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(kChineseCodePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(kChineseCodePage, MB_ERR_INVALID_CHARS, text.data(),
                        static_cast<int>(text.size()), wide.data(), size);
  return std::filesystem::path(wide);
}

#else

std::optional<std::string> IniTextFromPath(const std::filesystem::path& path) {
  return path.native();
}

std::filesystem::path PathFromIniText(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

#endif

}  // namespace tovrani
