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

// Other text of the settings file (prize names, who takes part in a prize) is held the way
// paths are: code page 936 on Windows, UTF-8 elsewhere.
//
// Earlier versions wrote the prize ([Option] Prize=) in UTF-8 on Windows too, so reading
// there takes text that is well-formed UTF-8 as UTF-8 (ASCII reads the same either way),
// and anything else as code page 936. The two rarely meet: Chinese text in code page 936 is
// hardly ever well-formed UTF-8 as well. Where it would be (the 936 bytes of "一" alone
// happen to spell "һ" in UTF-8), the text is written in UTF-8, so that whatever is written
// reads back as it was.
//
// The text as the settings file holds it, from UTF-8; nothing when the file's encoding
// cannot hold it (a character outside code page 936 on Windows, or text that is no UTF-8).
std::optional<std::string> IniTextFromUtf8(std::string_view utf8);
// UTF-8 from the settings file's text; nothing when the bytes are text in neither encoding
// the rule above accepts.
std::optional<std::string> Utf8FromIniText(std::string_view text);

}  // namespace tovrani
