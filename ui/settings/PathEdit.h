// The settings window's path edits (the list and the picture).
#pragma once

#include <QLineEdit>
#include <QString>
#include <filesystem>

namespace tovrani {

// A read-only edit that shows a path readably and keeps the path's own bytes, so a name
// that is not UTF-8 goes back to the system, and into the settings file, unchanged.
class PathEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  void SetPath(const std::filesystem::path& path);
  // The path on show: the bytes it was set with, or the bytes of text set by other means.
  std::filesystem::path Path() const;

 private:
  std::filesystem::path path_;
  QString shown_;
};

}  // namespace tovrani
