#include "platform/Fonts.h"

#include <QStringList>

namespace tovrani {
namespace {

QStringList StandIns(const QString& family) {
  if (family == QStringLiteral("华文行楷"))
    return {QStringLiteral("LXGW WenKai"), QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"),
            QStringLiteral("WenQuanYi Zen Hei")};
  if (family == QStringLiteral("微软雅黑") || family == QStringLiteral("黑体"))
    return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC")};
  if (family == QStringLiteral("MS Sans Serif"))
    return {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("DejaVu Sans")};
  return {};
}

}  // namespace

QFont FontOf(const QString& family, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(QStringList{family} + StandIns(family));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace tovrani
