/*
 * Builds a short sine tone in whatever sample format the default output accepts and starts it
 * without blocking, using the application beep otherwise. play_end_of_run_tone picks a format with
 * tone_format, fills the bytes with tone_samples (each sample written by put_sample), and hands
 * them to a TonePlayer. The player is parented to the application object, so it outlives the call,
 * and it deletes itself once its sink goes idle or stops. With no device, no samples, or a sink
 * error at start, the bell sounds instead.
 */
#include "ui/end_of_run_tone.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtMath>
#include <cstring>

namespace kivra::ui {

namespace {

// Writes one sample of v (-1..1) in the format's encoding.
void put_sample(char* at, QAudioFormat::SampleFormat f, double v) {
  switch (f) {
    case QAudioFormat::UInt8: {
      // UInt8 is unsigned with silence at 128, so v = 0.5 becomes qRound(191.5) = 192.
      const auto s = static_cast<quint8>(qRound(128.0 + 127.0 * v));
      std::memcpy(at, &s, sizeof s);
      break;
    }
    case QAudioFormat::Int16: {
      const auto s = static_cast<qint16>(qRound(32767.0 * v));
      std::memcpy(at, &s, sizeof s);
      break;
    }
    case QAudioFormat::Int32: {
      const auto s = static_cast<qint32>(qRound64(2147483647.0 * v));
      std::memcpy(at, &s, sizeof s);
      break;
    }
    case QAudioFormat::Float: {
      const auto s = static_cast<float>(v);
      std::memcpy(at, &s, sizeof s);
      break;
    }
    // Any other format leaves the bytes as tone_samples zeroed them.
    default: break;
  }
}

// The format to play in: 16-bit mono at 44.1 kHz where the device takes it,
// else what the device prefers.
QAudioFormat tone_format(const QAudioDevice& device) {
  QAudioFormat f;
  f.setSampleRate(44100);
  f.setChannelCount(1);
  f.setSampleFormat(QAudioFormat::Int16);
  return device.isFormatSupported(f) ? f : device.preferredFormat();
}

// Plays the samples once and then deletes itself with the sink and the buffer.
class TonePlayer : public QObject {
 public:
  // The application object as parent keeps the player alive after play_end_of_run_tone returns,
  // and deletes it at exit if it still exists.
  TonePlayer(const QAudioDevice& device, const QAudioFormat& format, QByteArray samples)
      : QObject(QCoreApplication::instance()), samples_(std::move(samples)), buffer_(&samples_),
        sink_(device, format) {
    buffer_.open(QIODevice::ReadOnly);
    connect(&sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
      // Idle means the buffer has been played to its end; deleteLater waits for the event loop,
      // since this runs inside the sink's own signal.
      if (s == QAudio::IdleState || s == QAudio::StoppedState) {
        sink_.stop();
        deleteLater();
      }
    });
  }

  bool start() {
    sink_.start(&buffer_);
    return sink_.error() == QAudio::NoError;
  }

 private:
  // Declared before buffer_ and sink_, so it is built first and destroyed last: the buffer reads
  // from it and the sink reads from the buffer.
  QByteArray samples_;
  QBuffer buffer_;
  QAudioSink sink_;
};

}  // namespace

QByteArray tone_samples(const QAudioFormat& format, int hz, int ms) {
  // At 44100 Hz and 500 ms, 44100 * 500 / 1000 = 22050 frames; the 64-bit product keeps rate times
  // ms from overflowing int.
  const int frames = static_cast<int>(static_cast<qint64>(format.sampleRate()) * ms / 1000);
  const int channels = format.channelCount();
  const int bytes = format.bytesPerSample();
  QByteArray data(static_cast<qsizetype>(frames) * channels * bytes, '\0');
  // A format with no rate, channels or sample size yields no bytes, which sends
  // play_end_of_run_tone to the bell.
  if (frames <= 0 || channels <= 0 || bytes <= 0) return {};
  char* at = data.data();
  for (int i = 0; i < frames; ++i) {
    // Half amplitude; at 500 Hz and 44100 Hz one period spans 88.2 frames, and every channel of a
    // frame gets the same value.
    const double v = 0.5 * qSin(2.0 * M_PI * hz * i / format.sampleRate());
    for (int c = 0; c < channels; ++c, at += bytes) put_sample(at, format.sampleFormat(), v);
  }
  return data;
}

ToneOutput play_end_of_run_tone() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!device.isNull()) {
    const QAudioFormat format = tone_format(device);
    const QByteArray samples = tone_samples(format, kToneHz, kToneMs);
    if (!samples.isEmpty()) {
      auto* player = new TonePlayer(device, format, samples);
      // When the sink reports an error at start, the player is deleted at once and the bell is
      // used instead.
      if (player->start()) return ToneOutput::sound;
      delete player;
    }
  }
  QApplication::beep();
  return ToneOutput::bell;
}

}  // namespace kivra::ui
