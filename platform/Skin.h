// The program's skin: a stored style sheet with its palette, loaded from the resources
// and switched on for every window and control of the program.
#pragma once

#include <QString>
#include <QStringList>

namespace tovrani {

// The stored skins, by resource path.
struct SkinStore {
  QStringList Items = {QStringLiteral(":/skin.qss")};
};

class SkinData {
 public:
  // Loads a stored skin; throws std::runtime_error when the item cannot be read.
  void LoadFromStore(const QString& item);
  // Switches the loaded skin on (or off) for the whole program.
  void SetActive(bool active);
  bool Active() const { return active_; }

 private:
  QString styleSheet_;
  bool active_ = false;
};

}  // namespace tovrani
