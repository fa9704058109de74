#include "ui/settings/PathEdit.h"

#include "platform/TextCodec.h"

namespace tovrani {

PathEdit::PathEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // An I-beam would promise typing that the edit does not take.
  setCursor(Qt::ArrowCursor);
}

void PathEdit::SetPath(const std::filesystem::path& path) {
  path_ = path;
  shown_ = DisplayPath(path);
  setText(shown_);
  setToolTip(shown_);
  // The start of a long path is as useful as its end: the file's name shows first.
  setCursorPosition(0);
}

std::filesystem::path PathEdit::Path() const {
  return text() == shown_ ? path_ : PathFromQString(text());
}

QString PathEdit::Folder() const {
  const std::filesystem::path path = Path();
  if (path.empty() || !path.has_parent_path()) return QString();
  return DisplayPath(path.parent_path());
}

}  // namespace tovrani
