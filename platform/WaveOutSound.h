// One of the stage's effects (the roll or the hit) played on Windows through winmm's
// waveOut. Qt 6.4's Windows audio output asks the system for its mix format and then never
// opens a stream where that mix format is one it does not take (Wine's sound servers, some
// USB speakers), and the stage then stays silent; waveOut converts any format itself.
// QtStageSound plays its effects through this on Windows.
#pragma once

#include <QByteArray>
#include <memory>

namespace tovrani {

class WaveOutSound {
 public:
  // A WAV file's bytes: 8- or 16-bit PCM, any rate and channels.
  explicit WaveOutSound(const QByteArray& wavFile);
  ~WaveOutSound();
  WaveOutSound(const WaveOutSound&) = delete;
  WaveOutSound& operator=(const WaveOutSound&) = delete;

  // Whether the bytes were a WAV file this can play.
  bool IsValid() const;
  // From the start at `level` (0 to 1, linear), once or looped until Stop; a sound still
  // playing stops first. False when no output would take it.
  bool Play(float level, bool loop);
  void Stop();

 private:
  struct Output;
  QByteArray format_;   // the WAVEFORMATEX of the file
  QByteArray samples_;  // its data chunk
  std::unique_ptr<Output> output_;
};

}  // namespace tovrani
