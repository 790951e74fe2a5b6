/*
 * Checks the samples of the end-of-run tone in three audio formats, and that the desktop plays the
 * tone once at the end of a run whose settings ask for it, but not when writing a table fails.
 */
#include "ui/end_of_run_tone.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstring>

#include "desktop_fixture.h"

namespace kivra::ui {
namespace {

// Counts the sign changes of the first channel.
template <class Sample>
int sign_changes(const QByteArray& data, int channels, Sample zero) {
  // A frame holds one sample per channel, and only the first sample of each frame is read, so for
  // stereo only the left channel is counted.
  const int frames = static_cast<int>(data.size() / (sizeof(Sample) * channels));
  int changes = 0;
  bool above = false;
  for (int i = 0; i < frames; ++i) {
    Sample s;
    std::memcpy(&s, data.constData() + i * channels * sizeof(Sample), sizeof s);
    // A sample equal to zero counts as below it; the first frame only sets the starting side, and
    // each later crossing counts one change.
    const bool now = s > zero;
    if (i > 0 && now != above) ++changes;
    above = now;
  }
  return changes;
}

TEST(EndOfRunTone, SamplesMakeFiveHundredHertzForHalfASecondInEveryFormat) {
  QAudioFormat mono16;
  mono16.setSampleRate(44100);
  mono16.setChannelCount(1);
  mono16.setSampleFormat(QAudioFormat::Int16);
  const QByteArray a = tone_samples(mono16, kToneHz, kToneMs);
  // 44100 samples a second for half a second give 22050 frames of two bytes each.
  EXPECT_EQ(a.size(), 22050 * 2);
  // 250 periods in half a second: 500 sign changes, give or take the edges.
  EXPECT_NEAR(sign_changes<qint16>(a, 1, 0), 500, 2);

  QAudioFormat stereo_float;
  stereo_float.setSampleRate(48000);
  stereo_float.setChannelCount(2);
  stereo_float.setSampleFormat(QAudioFormat::Float);
  const QByteArray b = tone_samples(stereo_float, kToneHz, kToneMs);
  // 48000 / 2 = 24000 frames, each made of two channels of four-byte floats.
  ASSERT_EQ(b.size(), 24000 * 2 * 4);
  EXPECT_NEAR(sign_changes<float>(b, 2, 0.0f), 500, 2);
  float peak = 0;
  for (int i = 0; i < 24000; ++i) {
    float left, right;
    std::memcpy(&left, b.constData() + i * 8, 4);
    std::memcpy(&right, b.constData() + i * 8 + 4, 4);
    EXPECT_EQ(left, right);
    peak = std::max(peak, left);
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f) << "half the full scale";

  QAudioFormat bytes;
  bytes.setSampleRate(8000);
  bytes.setChannelCount(1);
  bytes.setSampleFormat(QAudioFormat::UInt8);
  // Unsigned bytes swing around 128, so 128 is passed as the zero.
  EXPECT_NEAR(sign_changes<quint8>(tone_samples(bytes, kToneHz, kToneMs), 1, 128), 500, 2);
}

class EndOfRunToneInTheDesktop : public testing::DesktopTest {};

// The tone sounds once at the end of a run that asked for it, whether the run
// completed, died out or was stopped, and never after a table that failed.
TEST_F(EndOfRunToneInTheDesktop, SoundsOnceWhenAskedForAndNotAfterAFailedTable) {
  struct Case {
    const char* what;
    bool play_sound;
    bool table_fails;
    int tones;
  } cases[] = {
      {"asked for", true, false, 1},
      {"not asked for", false, false, 0},
      {"a table failed", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=3\ndelay=0\nsave_details=1\n"
                   "play_sound=" + std::string(c.play_sound ? "1" : "0") + "\n");
    start();
    // services_ lives across the cases, so its tone count is reset after start and before the run.
    services_.tones = 0;
    // A folder that does not exist makes writing the detail tables asked for by save_details=1
    // fail.
    sim().output.dir = dir_.dir() + (c.table_fails ? "/no such folder" : "");
    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    // The run has ended by the time the click returns, so tones and messages can be counted right
    // away.
    ASSERT_FALSE(sim().running);
    EXPECT_EQ(services_.tones, c.tones);
    EXPECT_EQ(services_.messages.size(), c.table_fails ? 1 : 0);
    services_.messages.clear();
  }
}

}  // namespace
}  // namespace kivra::ui
