/*
 * Mixes the notes into one buffer of doubles, fades its tail, scales it to a fixed peak and
 * converts it to 16-bit samples, which wav() then puts behind a header. The scaling has to come
 * after the mixing and the fade, because it needs the final peak.
 */
#include "UI/HUD/ToneSynth.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ToneSynth {

namespace {

// RIFF numbers are little-endian, so the bytes are converted explicitly and don't depend on the
// host's order.
void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

std::optional<QByteArray> render(const QList<Note>& notes)
{
    if (notes.isEmpty())
        return std::nullopt;
    double endTime = 0;
    for (const Note& note : notes)
        endTime = std::max(endTime, note.start + note.duration);
    const auto sampleCount = static_cast<std::int64_t>(endTime * sampleRate);
    if (sampleCount <= 0)
        return std::nullopt;

    std::vector<double> samples(std::size_t(sampleCount), 0.0);
    for (const Note& note : notes) {
        const auto firstSample = static_cast<std::int64_t>(note.start * sampleRate);
        // Capped at what is left of the buffer, so that the loop below can't write past its end.
        const std::int64_t noteLength
            = std::min(sampleCount - firstSample, static_cast<std::int64_t>(note.duration * sampleRate));
        const double step = note.frequency * 2 * std::numbers::pi / sampleRate;
        // Six time constants fit into a note, so it has fallen to e^-6, about 0.25 %, when it
        // ends.
        const double decay = note.duration / 6;
        for (std::int64_t k = 0; k < noteLength; ++k) {
            const double a = step * double(k);
            const double tau = double(k) / sampleRate;
            // The second factor is a linear 4 ms rise from zero, which keeps the note from
            // starting with a click.
            const double envelope = std::exp(-tau / decay) * std::min(tau / 0.004, 1.0);
            const double tone = std::sin(a) + 0.16 * std::sin(2 * a) + 0.04 * std::sin(3 * a);
            samples[std::size_t(firstSample + k)] += note.amplitude * envelope * tone;
        }
    }

    // A short fade so that the sound ends without a click.
    const std::int64_t fade = std::min<std::int64_t>(sampleCount, 176);
    // Works on the mixed sound, not on each note; over 176 samples the factor goes from 1 down to
    // 1/176.
    for (std::int64_t k = 0; k < fade; ++k)
        samples[std::size_t(sampleCount - fade + k)] *= 1.0 - double(k) / double(fade);

    double peak = 0;
    for (double sample : samples)
        peak = std::max(peak, std::abs(sample));
    // Silence, as when all amplitudes are 0, ends here; the gain below would divide by zero.
    if (!(peak > 0))
        return std::nullopt;

    // The loudest sample lands at 0.8 of full scale, so only the ratios between the amplitudes
    // matter.
    const double gain = 0.8 / peak;
    QByteArray pcm;
    pcm.reserve(qsizetype(sampleCount * 2));
    for (double sample : samples) {
        const double v = std::clamp(gain * sample, -1.0, 1.0);
        appendU16(pcm, quint16(static_cast<qint16>(v * 32767)));
    }
    return wav(pcm);
}

QByteArray wav(const QByteArray& pcm)
{
    QByteArray out;
    out.reserve(44 + pcm.size());
    out.append("RIFF", 4);
    // Counts what follows this field: 36 more header bytes and the samples, so 1000 bytes of pcm
    // give 1036.
    appendU32(out, quint32(pcm.size() + 36));
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendU32(out, 16);
    appendU16(out, 1);
    appendU16(out, 1);
    appendU32(out, sampleRate);
    appendU32(out, sampleRate * 2);
    appendU16(out, 2);
    appendU16(out, 16);
    out.append("data", 4);
    appendU32(out, quint32(pcm.size()));
    out.append(pcm);
    return out;
}

} // namespace ToneSynth
