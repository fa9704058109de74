// The settings window's path edits (the list, the picture and the music). A path is chosen
// with the button beside the edit, never typed: the edit looks like it (no text cursor) and
// its tooltip shows the whole path that the box may cut.
#pragma once

#include <QLineEdit>
#include <QString>
#include <filesystem>

namespace tovrani {

// A read-only edit that shows a path readably and keeps the path's own bytes, so a name
// that is not UTF-8 goes back to the system, and into the settings file, unchanged.
class PathEdit : public QLineEdit {
 public:
  explicit PathEdit(QWidget* parent = nullptr);
  void SetPath(const std::filesystem::path& path);
  // The path on show: the bytes it was set with, or the bytes of text set by other means.
  std::filesystem::path Path() const;
  // The folder the path is in, for a file chooser to open in; empty without a path.
  QString Folder() const;

 private:
  std::filesystem::path path_;
  QString shown_;
};

}  // namespace tovrani
