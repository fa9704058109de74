// The stage's sound on Qt Multimedia: QSoundEffect plays the roll (looped) and the hit from
// the program's resources, QMediaPlayer with a QAudioOutput plays the organiser's music, at a
// third of its level while names roll. Each roll and each hit gets an effect of its own: Qt
// 6.4's PulseAudio output asks for a smaller buffer every time an effect starts again, until
// a few starts later the hit no longer sounds at all (measured with bench/SoundBench). The
// effects made in Prepare only keep the two sounds loaded, so a new one is ready at once.
// On Windows the roll and the hit play through waveOut instead (platform/WaveOutSound.h).
// Without an audio output nothing plays, not even the music, and nothing is said; with one
// that fails, Qt's sound simply stays silent. Only the music file can be wrong, and that is
// said once, in Chinese, through OnProblem.
#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QString>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/StageSound.h"
#ifdef _WIN32
#include "platform/WaveOutSound.h"
#endif

class QAudioOutput;
class QFile;
class QMediaPlayer;
class QSoundEffect;

namespace tovrani {

enum class MusicProblem { Missing, Unreadable, Unsupported, Refused };

// Tests on a machine without an audio output: the music is played all the same (GStreamer
// plays into nothing, so a file's failure is still the file's).
void PlayMusicWithoutAnOutputForTests(bool play);

// The sentence for music that cannot be played, naming the file.
QString MusicProblemText(const std::filesystem::path& file, MusicProblem problem);

class QtStageSound : public StageSound {
 public:
  // The sounds inside the program; a test may name its own files (as "qrc:" or file URLs).
  explicit QtStageSound(QString rollUrl = QStringLiteral("qrc:/roll.wav"),
                        QString hitUrl = QStringLiteral("qrc:/hit.wav"));
  ~QtStageSound() override;

  void Prepare() override;
  void StartRoll() override;
  void StopRoll() override;
  void PlayHit() override;
  void StartMusic(const std::filesystem::path& file) override;
  void CheckMusic(const std::filesystem::path& file) override;
  QString KnownMusicProblem(const std::filesystem::path& file) const override;
  void StopMusic() override;
  void SetMuted(bool muted) override;
  bool Muted() const override { return muted_; }
  void SetEffectsOn(bool on) override;
  void SetVolume(int percent) override;

  // For tests and the benchmark: whether an audio output was found at the last Prepare, the
  // effects that keep the sounds loaded, those that play them, and the music's player (each
  // null until needed).
  bool HasOutput() const { return !device_.isNull(); }
  QSoundEffect* LoadedRoll() const { return loadedRoll_.get(); }
  QSoundEffect* LoadedHit() const { return loadedHit_.get(); }
  QSoundEffect* Roll() const { return roll_.get(); }
  QSoundEffect* Hit() const { return hit_.get(); }
  QMediaPlayer* Music() const { return music_.get(); }
#ifdef _WIN32
  // The roll and the hit as Windows plays them (null until the first Prepare).
  const WaveOutSound* RollSound() const { return rollOut_.get(); }
  const WaveOutSound* HitSound() const { return hitOut_.get(); }
#endif

 private:
  std::unique_ptr<QSoundEffect> Effect(const QString& url) const;
  bool LoadMusic(const std::filesystem::path& file);
  void ApplyLevels();
  float Level() const;
  void TellProblem(const std::filesystem::path& file, MusicProblem problem);
  void TellLater(const QString& text);

  QString rollUrl_;
  QString hitUrl_;
  QObject context_;  // the receiver of the players' signals; goes first, with them
  QAudioDevice device_;
#ifdef _WIN32
  // The effects on Windows: see platform/WaveOutSound.h.
  std::unique_ptr<WaveOutSound> rollOut_;
  std::unique_ptr<WaveOutSound> hitOut_;
#endif
  std::unique_ptr<QSoundEffect> loadedRoll_;
  std::unique_ptr<QSoundEffect> loadedHit_;
  std::unique_ptr<QSoundEffect> roll_;
  std::unique_ptr<QSoundEffect> hit_;
  std::unique_ptr<QAudioOutput> musicOutput_;
  std::unique_ptr<QMediaPlayer> music_;
#ifdef _WIN32
  std::unique_ptr<QFile> musicData_;  // the music as the player reads it on Windows
#endif
  std::filesystem::path musicFile_;
  bool musicReported_ = false;  // one sentence per file, though the player may fail twice
  bool checking_ = false;       // the music is loaded to be checked, not played
  std::map<std::filesystem::path, QString> problems_;  // music files found not to play
  bool rolling_ = false;
  bool muted_ = false;
  bool effectsOn_ = true;
  int volume_ = 80;
};

}  // namespace tovrani
