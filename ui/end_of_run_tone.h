#pragma once
// The sound at the end of a run: a tone of 500 Hz for 500 ms on the default
// audio output, or the system bell where there is no audio device.

#include <QAudioFormat>
#include <QByteArray>

namespace kivra::ui {

constexpr int kToneHz = 500;
constexpr int kToneMs = 500;

// A sine tone of `hz` lasting `ms` milliseconds in the sample format, rate and
// channel count of `format`, every channel alike, at half the full scale.
QByteArray tone_samples(const QAudioFormat& format, int hz, int ms);

enum class ToneOutput { sound, bell };

// Starts the tone and returns at once (the run's end does not wait for it);
// says which of the two was used.
ToneOutput play_end_of_run_tone();

}  // namespace kivra::ui
