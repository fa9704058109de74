// Start-up and shutdown: the application object and its title, the settings window (the
// main window, whose creation reads the settings file and switches the skin on), the hidden
// stage and its sound, and the event loop until the settings window closes.
#pragma once

#include <QRandomGenerator>
#include <memory>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/Notary.h"
#include "platform/Application.h"
#include "platform/Digests.h"
#include "platform/QtStageSound.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

class Program {
 public:
  Program(int& argc, char** argv);
  // Shows the settings window and runs the event loop until it closes.
  int Run();

  SettingsWindow& Settings() { return *settings_; }
  StageWindow& Stage() { return *stage_; }
  const DrawEngine& Engine() const { return engine_; }

 private:
  Application app_;
  EntryPool pool_;
  // A new, unforeseeable draw on every run.
  DrawEngine engine_{pool_, QRandomGenerator::system()->generate()};
  Evening evening_;
  Notary notary_{QtDigests()};  // the evening's seal, for a draw the hall can check
  QtStageSound sound_;  // outlives the stage, which plays it
  std::unique_ptr<StageWindow> stage_;
  std::unique_ptr<SettingsWindow> settings_;
};

}  // namespace tovrani
