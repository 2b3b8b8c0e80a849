#pragma once

#include "Platform/Sound/SoundOutput.h"

#include <QBuffer>

#include <memory>

class QAudioSink;

// SoundOutput through Qt Multimedia's QAudioSink (PulseAudio or PipeWire). Main thread only.
class SoundOutputQt final : public SoundOutput
{
public:
    SoundOutputQt();
    ~SoundOutputQt() override;

    bool isAvailable() const override;
    bool play(const QByteArray& wav, double volume) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSink> m_sink;
    QBuffer m_buffer;
};
