#include "ui/settings/PathEdit.h"

#include "platform/TextCodec.h"

namespace tovrani {

void PathEdit::SetPath(const std::filesystem::path& path) {
  path_ = path;
  shown_ = DisplayPath(path);
  setText(shown_);
}

std::filesystem::path PathEdit::Path() const {
  return text() == shown_ ? path_ : PathFromQString(text());
}

}  // namespace tovrani
