// Fonts by their designed family names, with stand-ins for machines that lack them: the
// brush face for the rolling names, a bold Hei face for the remark and the key hint, a
// sans face with Chinese characters for the settings window.
#pragma once

#include <QFont>
#include <QString>

namespace tovrani {

// A font of `pixelSize` pixels in the named family, or the family's stand-in.
QFont FontOf(const QString& family, int pixelSize, bool bold = false);

}  // namespace tovrani
