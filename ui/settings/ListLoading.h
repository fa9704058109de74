// Reading the list for 开始抽奖 away from the window's thread: a list of a few hundred
// names is read before anyone notices, and one that takes longer than half a second shows
// that it is being read, with 取消. The settings window asks it for the pool it builds.
#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/EntryPool.h"

class QWidget;

namespace tovrani {

class ListLoader {
 public:
  explicit ListLoader(QWidget* owner) : owner_(owner) {}

  // The list read into a pool; nothing when the organiser pressed 取消, or when the list is
  // not there (a remembered list on a USB stick that is not in), which is said in a notice.
  // Throws what the reading throws, on the window's thread.
  std::optional<PoolBuild> Load(const std::filesystem::path& list);

  // How the list is read (a test puts a slow reading in its place), and how long a reading
  // may take before its progress shows.
  std::function<PoolBuild(const std::filesystem::path&)> Read = &BuildPool;
  std::chrono::milliseconds ProgressDelay{500};

 private:
  QWidget* owner_;
};

// The notice of a list that is not there when the draw should start.
QString MissingListNotice(const QString& list);

}  // namespace tovrani
