/*
 * Turns a pitch into sound. When built with multimedia support, a SquareWave device makes samples
 * on demand and a QAudioSink pulls them to the chosen output. Tone owns a Sound that holds both.
 * setFrequency hands the pitch to the wave through an atomic and touches the sink only when the
 * tone switches between silent and sounding. Without multimedia support every call does nothing
 * and Tone reports no output.
 */
#include "board/view/tone.h"

#ifdef VANTIX_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <atomic>
#include <cstring>
#endif

namespace board::view {

#ifdef VANTIX_HAVE_MULTIMEDIA

namespace {

constexpr double kAmplitude = 0.15;  // of full scale: a square wave is loud

// An endless square wave, read by the audio sink as it needs samples.
class SquareWave : public QIODevice {
public:
    explicit SquareWave(const QAudioFormat& format) : format_(format) { open(QIODevice::ReadOnly); }

    void setFrequency(double hz) { frequency_.store(hz); }
    // A fixed 65536 bytes (1 << 16) is always reported, so the sink never sees the endless wave
    // run dry.
    qint64 bytesAvailable() const override { return 1 << 16; }
    bool isSequential() const override { return true; }

protected:
    // Only whole frames are filled: with 16-bit mono (2 bytes a frame) and maxSize 1001, 500
    // frames and 1000 bytes are written, and the odd byte is left.
    qint64 readData(char* data, qint64 maxSize) override {
        const int frameBytes = format_.bytesPerFrame();
        const qint64 frames = maxSize / frameBytes;
        // The fraction of a period each sample advances: 440 Hz at 44100 Hz gives about 0.00998,
        // so the level flips roughly every 50 samples.
        const double step = frequency_.load() / format_.sampleRate();
        for (qint64 i = 0; i < frames; ++i) {
            // A pitch of zero or below writes silence rather than holding one side of the wave.
            const double level = step > 0 ? (phase_ < 0.5 ? kAmplitude : -kAmplitude) : 0.0;
            phase_ += step;
            // Drops the whole periods to keep phase_ in 0..1: 1.003 becomes 0.003.
            if (phase_ >= 1.0) phase_ -= static_cast<int>(phase_);
            char* frame = data + i * frameBytes;
            for (int ch = 0; ch < format_.channelCount(); ++ch) writeSample(frame, ch, level);
        }
        return frames * frameBytes;
    }
    // The device is read-only, so every write is refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void writeSample(char* frame, int channel, double level) const {
        char* at = frame + channel * format_.bytesPerSample();
        switch (format_.sampleFormat()) {
            case QAudioFormat::Int16: {
                const auto v = static_cast<qint16>(level * 32767);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case QAudioFormat::Int32: {
                const auto v = static_cast<qint32>(level * 2147483647.0);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            case QAudioFormat::Float: {
                const auto v = static_cast<float>(level);
                std::memcpy(at, &v, sizeof v);
                break;
            }
            // Any other format is taken as unsigned 8 bit centred on 128: +0.15 gives 147 and
            // -0.15 gives 108, as the cast truncates.
            default: {  // unsigned 8 bit
                const auto v = static_cast<quint8>(128 + level * 127);
                std::memcpy(at, &v, sizeof v);
                break;
            }
        }
    }

    QAudioFormat format_;
    // Written by setFrequency and read by readData when the sink pulls samples, so it is atomic.
    std::atomic<double> frequency_{0.0};
    double phase_ = 0.0;  // 0..1 within a period
};

}  // namespace

struct Tone::Sound {
    explicit Sound(const QAudioDevice& device) {
        if (device.isNull()) return;
        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // 44.1 kHz 16-bit mono is tried first; otherwise the device's own format is used, and
        // writeSample adapts to its sample type.
        if (!device.isFormatSupported(format)) format = device.preferredFormat();
        // With a null device or no valid format, sink stays null, which available() reports and
        // setFrequency treats as nothing to do.
        if (!format.isValid()) return;
        wave = std::make_unique<SquareWave>(format);
        sink = std::make_unique<QAudioSink>(device, format);
    }
    ~Sound() {
        if (sink) sink->stop();
    }

    std::unique_ptr<SquareWave> wave;
    std::unique_ptr<QAudioSink> sink;
    // The sink is started with the wave only once; after that it is only suspended and resumed.
    bool started = false;
    bool sounding = false;
};

Tone::Tone(QObject* parent) : Tone(QMediaDevices::defaultAudioOutput(), parent) {}

Tone::Tone(const QAudioDevice& device, QObject* parent) : QObject(parent), sound_(new Sound(device)) {}

void Tone::setFrequency(double hz) {
    Sound& s = *sound_;
    if (!s.sink) return;
    const bool sound = hz > 0;
    s.wave->setFrequency(sound ? hz : 0.0);
    // A new nonzero pitch only reaches the wave; the sink changes state only when sounding flips.
    if (sound == s.sounding) return;
    s.sounding = sound;
    // The sink pauses while silent, so a quiet board costs no audio work.
    if (!sound)
        s.sink->suspend();
    else if (!s.started) {
        s.started = true;
        s.sink->start(s.wave.get());
    } else
        s.sink->resume();
}

bool Tone::available() const {
    return sound_->sink != nullptr;
}

bool Tone::playing() const {
    // Sounding alone is not enough: a sink in error counts as not playing.
    return sound_->sounding && sound_->sink && sound_->sink->error() == QAudio::NoError;
}

#else

struct Tone::Sound {};

Tone::Tone(QObject* parent) : QObject(parent), sound_(new Sound) {}
void Tone::setFrequency(double) {}
bool Tone::available() const {
    return false;
}
bool Tone::playing() const {
    return false;
}

#endif

// Defined here, where Sound is complete, as the unique_ptr's deleter needs.
Tone::~Tone() = default;

}  // namespace board::view
