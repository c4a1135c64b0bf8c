#pragma once
// The speaker's pitch made audible: a square wave on the machine's default audio output. Without
// an audio output device (or without audio support in the build) it stays silent and says so.

#include <QObject>
#include <memory>

class QAudioDevice;

namespace board::view {

class Tone : public QObject {
public:
    // On the default audio output.
    explicit Tone(QObject* parent = nullptr);
    ~Tone() override;

    // Plays the pitch, or nothing for 0 Hz.
    void setFrequency(double hz);
    // Whether there is an output to play on.
    bool available() const;
    // Whether a tone is sounding now.
    bool playing() const;

#ifdef VANTIX_HAVE_MULTIMEDIA
    // On the given output; a null device is no output.
    Tone(const QAudioDevice& device, QObject* parent = nullptr);
#endif

private:
    struct Sound;
    std::unique_ptr<Sound> sound_;
};

}  // namespace board::view
