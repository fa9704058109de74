// Paths as text. Inside the program a path's text is UTF-8; on Windows a path built from
// narrow text would be read in the ANSI code page, so every path made from our text goes
// through here (char8_t), and every path shown or written as text comes back the same way.
// The settings file holds paths the way the system's own programs wrote them: the path's
// bytes on Linux, code page 936 on Windows (see PathText.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrani {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The path as the settings file holds it; nothing when that text cannot hold it.
std::optional<std::string> IniTextFromPath(const std::filesystem::path& path);
// A path the settings file holds; an empty path when the text is no path of this system.
std::filesystem::path PathFromIniText(std::string_view text);

}  // namespace tovrani
