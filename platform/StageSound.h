// Sound for the stage: a drum roll that loops while names roll, a hit at each stop, and the
// organiser's own music under both. The stage and the settings window speak only to this
// interface; the program gives them the Qt Multimedia one (platform/QtStageSound.h), tests
// one that records the calls, and SilentSound stands in when there is none. Nothing here ever
// waits on an audio device or reports a missing one.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

namespace tovrani {

class StageSound {
 public:
  virtual ~StageSound() = default;

  // Loads what the roll and the hit need, so the first press starts them at once; the stage
  // calls it when it comes up.
  virtual void Prepare() = 0;
  // The roll loops until StopRoll; starting it again while it plays changes nothing.
  virtual void StartRoll() = 0;
  virtual void StopRoll() = 0;
  // The hit from its start: once a stop, however many winners the stop shows.
  virtual void PlayHit() = 0;
  // The organiser's music, looped, until StopMusic. A file that cannot be played is told to
  // OnProblem, and nothing else changes; one known not to play (KnownMusicProblem) is not tried
  // again, and nothing more is said.
  virtual void StartMusic(const std::filesystem::path& file) = 0;
  // Finds out without a sound whether the music file plays, when the organiser chooses it,
  // so that a problem is said in the settings window and not in front of the audience: it
  // goes to OnProblem, later, and KnownMusicProblem keeps it.
  virtual void CheckMusic(const std::filesystem::path&) {}
  // The sentence about a music file found not to play; empty while none is known.
  virtual QString KnownMusicProblem(const std::filesystem::path&) const { return {}; }
  virtual void StopMusic() = 0;
  // Everything silent at once, the music too, and back (M on the stage).
  virtual void SetMuted(bool muted) = 0;
  virtual bool Muted() const = 0;
  // The roll and the hit on or off (音效); the music is a choice of its own.
  virtual void SetEffectsOn(bool on) = 0;
  // The loudness of everything, 0 to 100, as the settings window's slider shows it.
  virtual void SetVolume(int percent) = 0;

  // A sentence for the organiser, in Chinese and naming the file, about music that cannot
  // be played; called on the window's thread, never from inside a call above.
  std::function<void(const QString&)> OnProblem;
};

// No sound at all; it still keeps the mute, so M marks the stage the same way.
class SilentSound : public StageSound {
 public:
  void Prepare() override {}
  void StartRoll() override {}
  void StopRoll() override {}
  void PlayHit() override {}
  void StartMusic(const std::filesystem::path&) override {}
  void StopMusic() override {}
  void SetMuted(bool muted) override { muted_ = muted; }
  bool Muted() const override { return muted_; }
  void SetEffectsOn(bool) override {}
  void SetVolume(int) override {}

 private:
  bool muted_ = false;
};

}  // namespace tovrani
