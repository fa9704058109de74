#include "platform/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace tovrani {
namespace {

QStringList StandIns(const QString& family) {
  // Windows' own names first (华文行楷 is STXingkai in English, 微软雅黑 Microsoft YaHei,
  // 黑体 SimHei), then the faces a Debian desktop has.
  if (family == QStringLiteral("华文行楷"))
    return {QStringLiteral("STXingkai"), QStringLiteral("LXGW WenKai"), QStringLiteral("KaiTi"),
            QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Zen Hei")};
  if (family == QStringLiteral("微软雅黑") || family == QStringLiteral("黑体"))
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimHei"),
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC")};
  if (family == QStringLiteral("MS Sans Serif"))
    return {QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};
  return {};
}

}  // namespace

QFont FontOf(const QString& family, int pixelSize, bool bold) {
  QFont font;
  // MS Sans Serif has no Chinese characters: Chinese Windows drew them in SimSun (宋体),
  // linked in by the system, in lines as high as SimSun's. Qt lays a line out by its first
  // face, so with MS Sans Serif first the Chinese would stand out of its 13-pixel labels;
  // the stand-ins lead instead.
  if (family == QStringLiteral("MS Sans Serif")) {
    font.setFamilies(StandIns(family) + QStringList{family});
  } else {
    font.setFamilies(QStringList{family} + StandIns(family));
  }
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

bool LoadBundledFonts(const QString& programFolder) {
  for (const QString& family :
       {QStringLiteral("华文行楷"), QStringLiteral("STXingkai"), QStringLiteral("LXGW WenKai")})
    if (QFontDatabase::hasFamily(family)) return true;
  const QString file = programFolder + QString::fromLatin1(kBundledBrushFont);
  if (!QFile::exists(file)) return false;
  return QFontDatabase::addApplicationFont(file) >= 0;
}

}  // namespace tovrani
