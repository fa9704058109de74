// The one place where bytes from files become text on the screen, by the list's encoding
// (GBK through Qt's ICU decoder, or UTF-8), and where paths cross between Qt and core.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/TextEncoding.h"

namespace tovrani {

// Invalid bytes become replacement characters, never an error.
QString DecodeText(std::string_view bytes, TextEncoding encoding);

// Whether this Qt can decode GBK at all (it needs ICU); checked once at start-up, since
// without it every GBK name would show as nothing but replacement characters.
bool GbkDecoderAvailable();

// The start of a text that may be absurdly long (a whole file on one line): only its first
// `mostChars` characters are decoded and shown, cut between characters; `cut` says whether
// the text went on.
QString DecodeStart(std::string_view bytes, TextEncoding encoding, qsizetype mostChars,
                      bool* cut = nullptr);
// The same, and a cut text ends in "…" (for notices).
QString DecodeAtMost(std::string_view bytes, TextEncoding encoding, qsizetype mostChars);

std::filesystem::path PathFromQString(const QString& path);
QString QStringFromPath(const std::string& path);

// A path as the organiser should read it. A name is normally UTF-8; one that is not (a
// file unzipped from an archive made on Chinese Windows keeps GBK bytes) is shown as GBK.
// Only the display is decoded: the path itself stays the bytes it is.
QString DisplayPath(const std::filesystem::path& path);

// The path behind a file the system's file chooser returned. A chooser shows names that
// are not UTF-8 with replacement characters and returns them so; each such part of the
// path is matched back to the folder entry whose name shows the same.
std::filesystem::path PathFromChosen(const QString& chosen);

}  // namespace tovrani
