// Fonts by their designed family names, with stand-ins for machines that lack them: the
// brush face for the rolling names, a bold Hei face for the remark and the key hint, a
// sans face with Chinese characters for the settings window. Windows has 黑体 and 微软雅黑,
// but 华文行楷 comes only with Office: the Windows folder carries the brush face of the
// Linux build, which is loaded as the program's own font when 华文行楷 is missing.
#pragma once

#include <QFont>
#include <QString>

namespace tovrani {

// A font of `pixelSize` pixels in the named family, or the family's stand-in.
QFont FontOf(const QString& family, int pixelSize, bool bold = false);

// Where the program's own brush face lies, below the program's folder.
inline constexpr char kBundledBrushFont[] = "fonts/LXGWWenKai-Regular.ttf";

// Loads the brush face from `programFolder` when the system has no 华文行楷 and no
// LXGW WenKai; true when the face is there afterwards, either way.
bool LoadBundledFonts(const QString& programFolder);

}  // namespace tovrani
