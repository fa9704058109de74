// The one place where bytes from files become text on the screen, by the list's encoding
// (GBK through Qt's ICU decoder, or UTF-8), and where paths cross between Qt and core.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/EntryPool.h"

namespace tovrani {

// Invalid bytes become replacement characters, never an error.
QString ShowText(std::string_view bytes, TextEncoding encoding);

std::filesystem::path PathFromQString(const QString& path);
QString QStringFromPath(const std::string& path);

}  // namespace tovrani
