/*
 * Reads a style sheet into memory and puts it, with a fixed palette, on the whole QApplication.
 * Loading only stores the text, so a newly loaded sheet shows at the next SetActive(true).
 */
#include "platform/Skin.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <stdexcept>

namespace tovrani {

void SkinData::LoadFromStore(const QString& item) {
  QFile file(item);
  // Throwing before styleSheet_ is assigned leaves the sheet loaded earlier in place.
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("无法读取皮肤“" + item + "”").toStdString());
  styleSheet_ = QString::fromUtf8(file.readAll());
}

void SkinData::SetActive(bool active) {
  active_ = active;
  auto* app = qobject_cast<QApplication*>(QApplication::instance());
  // Without a QApplication, as under a plain QCoreApplication, only the flag changes.
  if (!app) return;
  if (active) {
    // The palette matches the sheet for what the sheet does not draw (dialogs, menus).
    QPalette palette = app->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xE0));
    palette.setColor(QPalette::WindowText, QColor(0x4A, 0x12, 0x0C));
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFD, 0xF7));
    palette.setColor(QPalette::Text, QColor(0x3A, 0x10, 0x0A));
    palette.setColor(QPalette::Button, QColor(0xB3, 0x1B, 0x1B));
    palette.setColor(QPalette::ButtonText, QColor(0xFF, 0xF3, 0xD6));
    palette.setColor(QPalette::Highlight, QColor(0xC8, 0x2A, 0x1E));
    palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xE8, 0xA0));
    app->setPalette(palette);
    app->setStyleSheet(styleSheet_);
  } else {
    app->setStyleSheet(QString());
    // A default-constructed palette sets no colours of its own, so Qt's default ones return.
    app->setPalette(QPalette());
  }
}

}  // namespace tovrani
