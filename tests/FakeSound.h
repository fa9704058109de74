// A stand-in for the stage's sound that records every call in order, so tests see when the
// roll starts and stops and when the hit plays, without an audio device.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

#include "platform/StageSound.h"

namespace tovrani {

class FakeSound : public StageSound {
 public:
  void Prepare() override { Calls << QStringLiteral("Prepare"); }
  void StartRoll() override { Calls << QStringLiteral("StartRoll"); }
  void StopRoll() override { Calls << QStringLiteral("StopRoll"); }
  void PlayHit() override {
    Calls << QStringLiteral("PlayHit");
    if (WhenHitPlays) WhenHitPlays();
  }
  void StartMusic(const std::filesystem::path& file) override {
    Calls << QStringLiteral("StartMusic ") + QString::fromStdString(file.filename().string());
  }
  void StopMusic() override { Calls << QStringLiteral("StopMusic"); }
  void SetMuted(bool muted) override {
    muted_ = muted;
    Calls << (muted ? QStringLiteral("Mute") : QStringLiteral("Unmute"));
  }
  bool Muted() const override { return muted_; }
  void SetEffectsOn(bool on) override { EffectsOn = on; }
  void SetVolume(int percent) override { Volume = percent; }

  int Count(const QString& call) const { return static_cast<int>(Calls.count(call)); }

  QStringList Calls;
  std::function<void()> WhenHitPlays;
  bool EffectsOn = true;
  int Volume = -1;

 private:
  bool muted_ = false;
};

}  // namespace tovrani
