// Start-up and shutdown: the application object and its title, the settings window (the
// main window, whose creation reads the settings file and switches the skin on), the hidden
// stage, and the event loop until the settings window closes.
#pragma once

#include <memory>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/Application.h"
#include "ui/Unit1.h"
#include "ui/UnitSetting.h"

namespace tovrani {

class Program {
 public:
  Program(int& argc, char** argv);
  ~Program();
  // Shows the settings window and runs the event loop until it closes.
  int Run();

  TfrmSetting& Settings() { return *settings_; }
  TForm1& Stage() { return *stage_; }

 private:
  Application app_;
  EntryPool pool_;
  DrawEngine engine_{pool_};
  std::unique_ptr<TfrmSetting> settings_;
  std::unique_ptr<TForm1> stage_;
};

}  // namespace tovrani
