// The stage's sound on Qt Multimedia, as this machine has it: with or without an audio
// output nothing waits and nothing is said, except about a music file that cannot be played.
#include <gtest/gtest.h>

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/QtStageSound.h"
#include "platform/TextCodec.h"
#include "tests/FileBytes.h"
#include "tests/TempFolder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tovrani {
namespace {

namespace fs = std::filesystem;

const fs::path kSounds = fs::path(TOVRANI_TEST_DATA) / "sounds";

// Runs the event loop until `done` or the deadline: a test waits for Qt's players, never
// longer than that.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QDeadlineTimer deadline(milliseconds);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

// The events of a while, with nothing to wait for.
void RunFor(int milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

#ifdef _WIN32
// Wine's Media Foundation (8.0) finds no way to join Qt's player to its output, so it plays no
// file at all there, good or bad (MF_E_TOPO_CODEC_NOT_FOUND from its topology loader).
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
#endif

// The music's player needs an audio output. Where there is none, GStreamer plays into nothing
// and still tells a bad file from a good one, so the tests play the music all the same;
// Windows Media Foundation opens no file at all without an output (so under Wine).
class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    if (UnderWine()) playerWorks_ = false;
#endif
    if (!QMediaDevices::defaultAudioOutput().isNull()) return;
#ifdef _WIN32
    playerWorks_ = false;
#endif
    PlayMusicWithoutAnOutputForTests(true);
  }
  void TearDown() override { PlayMusicWithoutAnOutputForTests(false); }
  bool playerWorks_ = true;
};

TEST_F(MusicTest, MusicThatCannotBePlayedIsSaidOnceNamingTheFileAndNothingElseStops) {
  TempFolder temp("tovrani-sound");
  const fs::path missing = temp.Path() / u8"年会音乐.mp3";
  const struct {
    const char* Name;
    fs::path File;
    QString Reason;
  } cases[] = {
      {"missing", missing, QStringLiteral("文件不存在")},
      {"not music", kSounds / "not-music.mp3", QStringLiteral("MP3、WAV、OGG")},
      {"cut short", kSounds / "cut-short.wav", QStringLiteral("MP3、WAV、OGG")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!playerWorks_ && c.File != missing) continue;
    QtStageSound sound;
    QStringList said;
    sound.OnProblem = [&](const QString& text) { said << text; };
    sound.Prepare();
    sound.StartRoll();
    sound.StartMusic(c.File);
    // Said later, never from inside the call.
    EXPECT_TRUE(said.isEmpty());
    ASSERT_TRUE(RunUntil([&] { return !said.isEmpty(); }));
    RunFor(300);  // a player may fail twice over one file: it is still said once
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains(DisplayPath(c.File))) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains(c.Reason)) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("抽奖照常进行")));
    // The rest plays on as before.
    sound.PlayHit();
    sound.StopRoll();
    sound.StopMusic();
  }
}

// Checked when the organiser chooses it, a file that cannot be played is said then, once,
// and kept: the showing plays nothing of it and says nothing more, in front of the audience.
// A good file is checked without a word and let go of.
TEST_F(MusicTest, AFileCheckedWhenChosenIsSaidThenAndNeverAgainOnTheStage) {
  TempFolder temp("tovrani-sound");
  const fs::path missing = temp.Path() / u8"年会音乐.mp3";
  for (const fs::path& file : {missing, kSounds / "not-music.mp3"}) {
    SCOPED_TRACE(file.string());
    if (!playerWorks_ && file != missing) continue;
    QtStageSound sound;
    QStringList said;
    sound.OnProblem = [&](const QString& text) { said << text; };
    sound.CheckMusic(file);
    ASSERT_TRUE(RunUntil([&] { return !said.isEmpty(); }));
    EXPECT_EQ(sound.KnownMusicProblem(file), said.front());
    sound.Prepare();
    sound.StartRoll();
    sound.StartMusic(file);
    RunFor(300);
    EXPECT_EQ(said.size(), 1);
    sound.StopRoll();
  }
  if (!playerWorks_) return;
  QtStageSound sound;
  QStringList said;
  sound.OnProblem = [&](const QString& text) { said << text; };
  sound.CheckMusic(kSounds / "tone.wav");
  ASSERT_NE(sound.Music(), nullptr);
  EXPECT_TRUE(RunUntil([&] { return sound.Music()->source().isEmpty(); }));
  EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
  EXPECT_TRUE(sound.KnownMusicProblem(kSounds / "tone.wav").isEmpty());
}

TEST_F(MusicTest, MusicOfEveryOfferedKindIsTakenWithoutAWord) {
  if (!playerWorks_)
    GTEST_SKIP() << "Windows Media Foundation has no audio output here, or is Wine's";
  for (const char* name : {"tone.wav", "tone.ogg", "tone.mp3"}) {
    SCOPED_TRACE(name);
    QtStageSound sound;
    QStringList said;
    sound.OnProblem = [&](const QString& text) { said << text; };
    sound.StartMusic(kSounds / name);
    ASSERT_NE(sound.Music(), nullptr);
    EXPECT_EQ(sound.Music()->loops(), QMediaPlayer::Infinite);
    const bool loaded = RunUntil([&] {
      const auto status = sound.Music()->mediaStatus();
      return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
             status == QMediaPlayer::EndOfMedia || !said.isEmpty();
    });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    sound.StopMusic();
    EXPECT_EQ(sound.Music()->playbackState(), QMediaPlayer::StoppedState);
  }
}

TEST_F(MusicTest, MuteAndVolumeReachEverythingThatPlays) {
  if (!playerWorks_)
    GTEST_SKIP() << "Windows Media Foundation has no audio output here, or is Wine's";
  QtStageSound sound;
  sound.Prepare();
  sound.SetVolume(100);
  sound.StartMusic(kSounds / "tone.wav");
  QAudioOutput* music = sound.Music()->audioOutput();
  ASSERT_NE(music, nullptr);
  EXPECT_FLOAT_EQ(music->volume(), 1.0F);
  // While names roll the music steps back, and comes back after the stop.
  sound.StartRoll();
  EXPECT_LT(music->volume(), 0.5F);
  sound.StopRoll();
  EXPECT_FLOAT_EQ(music->volume(), 1.0F);
  sound.SetVolume(0);
  EXPECT_FLOAT_EQ(music->volume(), 0.0F);
  sound.SetVolume(80);
  EXPECT_GT(music->volume(), 0.0F);
  EXPECT_LT(music->volume(), 1.0F);

  sound.StartRoll();
  sound.PlayHit();
  sound.SetMuted(true);
  EXPECT_TRUE(sound.Muted());
  EXPECT_TRUE(music->isMuted());
  for (QSoundEffect* effect : {sound.Roll(), sound.Hit()})
    if (effect) {
      EXPECT_TRUE(effect->isMuted());
    }
  // A hit after the mute is silent too.
  sound.PlayHit();
  if (sound.Hit()) {
    EXPECT_TRUE(sound.Hit()->isMuted());
  }
  sound.SetMuted(false);
  EXPECT_FALSE(music->isMuted());
  for (QSoundEffect* effect : {sound.Roll(), sound.Hit()})
    if (effect) {
      EXPECT_FALSE(effect->isMuted());
    }
  sound.StopMusic();
}

TEST(SoundTest, WithoutAnOutputTheMusicIsNotStartedAndNothingIsSaid) {
  QtStageSound sound;
  sound.Prepare();
  if (sound.HasOutput()) GTEST_SKIP() << "this machine has an audio output";
  QStringList said;
  sound.OnProblem = [&](const QString& text) { said << text; };
  for (const char* name : {"tone.mp3", "not-music.mp3"}) sound.StartMusic(kSounds / name);
  RunFor(300);
  EXPECT_EQ(sound.Music(), nullptr);
  EXPECT_TRUE(said.isEmpty());
}

#ifdef _WIN32
TEST(SoundTest, TheEffectsLoadFromTheResourcesAndEveryCallReturnsWithOrWithoutAnOutput) {
  QtStageSound sound;
  sound.Prepare();
  ASSERT_NE(sound.RollSound(), nullptr);
  ASSERT_NE(sound.HitSound(), nullptr);
  EXPECT_TRUE(sound.RollSound()->IsValid());
  EXPECT_TRUE(sound.HitSound()->IsValid());
  for (int round = 0; round < 20; ++round) {
    sound.StartRoll();
    sound.StopRoll();
    EXPECT_FALSE(sound.RollSound()->IsPlaying());
    sound.PlayHit();
  }
  // 音效 off: nothing plays, and what played stops.
  sound.StartRoll();
  sound.SetEffectsOn(false);
  EXPECT_FALSE(sound.RollSound()->IsPlaying());
  EXPECT_FALSE(sound.HitSound()->IsPlaying());
  sound.StopRoll();
  sound.StartRoll();
  sound.PlayHit();
  EXPECT_FALSE(sound.RollSound()->IsPlaying());
  EXPECT_FALSE(sound.HitSound()->IsPlaying());
  sound.StopRoll();
}

TEST(SoundTest, TheRollLoopsAndEachHitSoundsToItsEnd) {
  QtStageSound sound;
  sound.Prepare();
  if (!sound.HasOutput()) GTEST_SKIP() << "no audio output on this machine";
  sound.StartRoll();
  EXPECT_TRUE(sound.RollSound()->IsPlaying());
  RunFor(3500);  // longer than the roll's three seconds: it goes round, and is recorded
  EXPECT_TRUE(sound.RollSound()->IsPlaying());
  sound.StopRoll();
  EXPECT_FALSE(sound.RollSound()->IsPlaying());
  // Stop after stop, each hit starts again from its beginning; the last one ends by itself.
  for (int stop = 0; stop < 8; ++stop) {
    sound.PlayHit();
    EXPECT_TRUE(sound.HitSound()->IsPlaying());
    RunFor(100);
  }
  EXPECT_TRUE(RunUntil([&] { return !sound.HitSound()->IsPlaying(); }, 3000));
}

TEST(SoundTest, MuteSilencesTheEffectsAndTheRollSoundsAgainAfter) {
  QtStageSound sound;
  sound.Prepare();
  if (!sound.HasOutput()) GTEST_SKIP() << "no audio output on this machine";
  sound.StartRoll();
  sound.PlayHit();
  ASSERT_TRUE(sound.RollSound()->IsPlaying());
  // waveOut takes no mute of its own: what sounds stops, and a hit after the mute never starts.
  sound.SetMuted(true);
  EXPECT_FALSE(sound.RollSound()->IsPlaying());
  EXPECT_FALSE(sound.HitSound()->IsPlaying());
  sound.PlayHit();
  EXPECT_FALSE(sound.HitSound()->IsPlaying());
  sound.SetMuted(false);
  EXPECT_TRUE(sound.RollSound()->IsPlaying());
  sound.StopRoll();
  EXPECT_FALSE(sound.RollSound()->IsPlaying());
}

// A file that is no WAV of samples it can play is refused, never read past its end.
TEST(WaveOutSoundTest, TakesOnlyAWaveFileOfPcmSamples) {
  QFile roll(QStringLiteral(":/roll.wav"));
  ASSERT_TRUE(roll.open(QIODevice::ReadOnly));
  const QByteArray good = roll.readAll();
  QByteArray float32 = good;
  float32[20] = 3;  // WAVE_FORMAT_IEEE_FLOAT
  QByteArray longChunk = good;
  longChunk[40] = '\xFF';  // the data chunk says it is longer than the file
  longChunk[43] = '\x7F';
  const struct {
    const char* Name;
    QByteArray Bytes;
    bool Valid;
  } cases[] = {
      {"roll", good, true},
      {"empty", QByteArray(), false},
      {"not RIFF", QByteArray("ID3\x03") + good.mid(4), false},
      {"header only", good.left(44), false},
      {"cut short", good.left(good.size() / 2), false},
      {"data longer than the file", longChunk, false},
      {"float samples", float32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WaveOutSound sound(c.Bytes);
    EXPECT_EQ(sound.IsValid(), c.Valid);
    if (!c.Valid) {
      EXPECT_FALSE(sound.Play(1.0F, false));
    }
  }
}
#else
TEST(SoundTest, WithoutAnOutputNothingIsMadeAndEveryCallStillReturns) {
  QtStageSound sound;
  sound.Prepare();
  // The effects exist exactly when the system offers an output to play them on.
  EXPECT_EQ(sound.LoadedRoll() != nullptr, sound.HasOutput());
  EXPECT_EQ(sound.LoadedHit() != nullptr, sound.HasOutput());
  for (int round = 0; round < 20; ++round) {
    sound.StartRoll();
    sound.StopRoll();
    sound.PlayHit();
  }
  sound.StartRoll();
  EXPECT_EQ(sound.Roll() != nullptr, sound.HasOutput());
  EXPECT_EQ(sound.Hit() != nullptr, sound.HasOutput());
  // 音效 off: nothing plays, and what played stops.
  sound.SetEffectsOn(false);
  EXPECT_EQ(sound.Roll(), nullptr);
  EXPECT_EQ(sound.Hit(), nullptr);
  sound.StopRoll();
  sound.StartRoll();
  sound.PlayHit();
  EXPECT_EQ(sound.Roll(), nullptr);
  EXPECT_EQ(sound.Hit(), nullptr);
  sound.StopRoll();
}

TEST(SoundTest, TheProgramsOwnSoundsLoadFromItsResources) {
  QtStageSound sound;
  sound.Prepare();
  if (!sound.HasOutput()) GTEST_SKIP() << "no audio output on this machine";
  ASSERT_TRUE(RunUntil([&] {
    return sound.LoadedRoll()->status() != QSoundEffect::Loading &&
           sound.LoadedHit()->status() != QSoundEffect::Loading;
  }));
  EXPECT_EQ(sound.LoadedRoll()->status(), QSoundEffect::Ready);
  EXPECT_EQ(sound.LoadedHit()->status(), QSoundEffect::Ready);
  // Each start plays a new effect, ready at once from the loaded sound, the roll in a loop.
  sound.StartRoll();
  ASSERT_NE(sound.Roll(), nullptr);
  EXPECT_EQ(sound.Roll()->status(), QSoundEffect::Ready);
  EXPECT_EQ(sound.Roll()->loopCount(), QSoundEffect::Infinite);
  EXPECT_TRUE(sound.Roll()->isPlaying());
  RunFor(500);  // long enough to be heard, or recorded from the output
  EXPECT_TRUE(sound.Roll()->isPlaying());
  sound.StopRoll();
  EXPECT_EQ(sound.Roll(), nullptr);
  // Stop after stop, each hit sounds (the last one to its end).
  for (int stop = 0; stop < 8; ++stop) {
    sound.PlayHit();
    ASSERT_NE(sound.Hit(), nullptr);
    EXPECT_EQ(sound.Hit()->status(), QSoundEffect::Ready);
    EXPECT_TRUE(sound.Hit()->isPlaying());
    RunFor(stop < 7 ? 100 : 1700);
  }
}
#endif

// The samples of a WAV of the program's own: 16-bit PCM, mono, 44.1 kHz.
std::vector<qint16> SamplesOf(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  auto le = [&](int at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
  };
  if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " ||
      le(20, 2) != 1 || le(22, 2) != 1 || le(24, 4) != 44100 || le(34, 2) != 16 ||
      bytes.mid(36, 4) != "data" || le(40, 4) != static_cast<quint32>(bytes.size() - 44))
    return {};
  std::vector<qint16> samples(static_cast<std::size_t>(bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<qint16>(le(44 + 2 * static_cast<int>(i), 2));
  return samples;
}

int LargestStep(const std::vector<qint16>& samples) {
  int largest = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  return largest;
}

TEST(StageSoundsTest, TheRollAndTheHitStayUnderOneDecibelBelowFullScaleAndNeverClick) {
  const std::vector<qint16> roll = SamplesOf(QStringLiteral(":/roll.wav"));
  const std::vector<qint16> hit = SamplesOf(QStringLiteral(":/hit.wav"));
  ASSERT_GT(roll.size(), 44100U);  // seconds of roll, not a blip that repeats
  ASSERT_GT(hit.size(), 44100U);
  ASSERT_LT(hit.size(), 2U * 44100U);
  const int limit = static_cast<int>(32767 * std::pow(10.0, -1.0 / 20));  // −1 dBFS
  for (const auto* sound : {&roll, &hit}) {
    const auto [low, high] = std::minmax_element(sound->begin(), sound->end());
    EXPECT_LE(std::max(-static_cast<int>(*low), static_cast<int>(*high)), limit);
  }
  // The loop's last sample goes on into its first as smoothly as any two samples inside it.
  EXPECT_LT(std::abs(roll.front() - roll.back()), LargestStep(roll) / 2);
  // The hit begins and ends at silence.
  EXPECT_EQ(hit.front(), 0);
  EXPECT_EQ(hit.back(), 0);
}

struct ProblemCase {
  MusicProblem Problem;
  const char* Reason;
};

TEST(MusicProblemTextTest, NamesTheFileAndSaysWhy) {
  const fs::path file = fs::path("music") / u8"开场曲.mp3";
  const ProblemCase cases[] = {{MusicProblem::Missing, "文件不存在"},
                               {MusicProblem::Unreadable, "不是 MP3、WAV、OGG 格式"},
                               {MusicProblem::Unsupported, "无法播放这种格式"},
                               {MusicProblem::Refused, "没有读取它的权限"}};
  for (const ProblemCase& c : cases) {
    const QString text = MusicProblemText(file, c.Problem);
    EXPECT_TRUE(text.startsWith(QStringLiteral("背景音乐“") + DisplayPath(file) + u'”'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Reason))) << text.toStdString();
  }
}

}  // namespace
}  // namespace tovrani
