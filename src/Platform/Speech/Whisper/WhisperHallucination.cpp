/*
 * Gives two independent tests for text written over audio that may hold no speech. One measures
 * the sound: it band-passes the samples, takes one level per 10 ms frame, sets a threshold from
 * the quieter frames and adds up the runs that stay above it. The other looks only at words: it
 * reduces text and prompt to plain lower case and compares them. Neither carries results from one
 * call to the next.
 */
#include "Platform/Speech/Whisper/WhisperHallucination.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kHallucinationRate = 16000.0;
constexpr std::size_t kHallucinationFrame = 160; // 10 ms
constexpr int kHallucinationShortestRun = 5; // frames
constexpr double kHallucinationAboveBackgroundDb = 15.0;
constexpr double kHallucinationFloorDb = -65.0;

// One second-order section of the audio EQ cookbook.
class Biquad
{
public:
    static Biquad highPass(double frequency) { return Biquad(frequency, true); }
    static Biquad lowPass(double frequency) { return Biquad(frequency, false); }

    // Each output needs the two inputs and two outputs before it, so samples must pass in order
    // through the same object. The older value moves along before the newer one is overwritten.
    double operator()(double x)
    {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    Biquad(double frequency, bool high)
    {
        const double w = 2.0 * std::numbers::pi * frequency / kHallucinationRate;
        // Q = 1/√2: the flattest pass band.
        const double alpha = std::sin(w) / std::numbers::sqrt2;
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        // The high-pass weights add up to zero, so a constant offset in the samples dies out; the
        // low-pass ones pass a constant with gain 1.
        m_b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        m_b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
        m_b2 = m_b0;
        m_a1 = -2.0 * c / a0;
        m_a2 = (1.0 - alpha) / a0;
    }

    double m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Lower case, letters, digits and apostrophes; brackets and their contents kept apart.
QString hallucinationPlain(const QString& text)
{
    static const QRegularExpression other(QStringLiteral("[^\\w']+"));
    return text.toLower().replace(other, QStringLiteral(" ")).simplified();
}

} // namespace

double WhisperHallucination::speechSeconds(std::span<const float> samples)
{
    Biquad high = Biquad::highPass(250.0), low = Biquad::lowPass(4000.0);
    std::vector<double> levels;
    levels.reserve(samples.size() / kHallucinationFrame);
    // The filters run on across frames, as a restart would put a transient into each one. Samples
    // short of a full last frame are left out.
    for (std::size_t begin = 0; begin + kHallucinationFrame <= samples.size(); begin += kHallucinationFrame) {
        double energy = 0.0;
        for (std::size_t i = begin; i < begin + kHallucinationFrame; ++i) {
            const double banded = low(high(double(samples[i])));
            energy += banded * banded;
        }
        // The tiny addend keeps digital silence finite, at -120 dB.
        levels.push_back(10.0 * std::log10(energy / double(kHallucinationFrame) + 1e-12));
    }
    if (levels.empty())
        return 0.0;
    // nth_element reorders its range, while the runs below need the levels in time order, hence
    // the copy.
    std::vector<double> sorted = levels;
    const auto tenth = sorted.begin() + long(sorted.size() / 10);
    std::nth_element(sorted.begin(), tenth, sorted.end());
    // A background of -50 dB gives a threshold of -35 dB; digital silence would give -105 dB, so
    // the floor of -65 dB takes over.
    const double threshold = std::max(*tenth + kHallucinationAboveBackgroundDb, kHallucinationFloorDb);
    int frames = 0, run = 0;
    // One step past the end closes a run that lasts to the final frame.
    for (std::size_t i = 0; i <= levels.size(); ++i) {
        if (i < levels.size() && levels[i] >= threshold) {
            ++run;
            continue;
        }
        if (run >= kHallucinationShortestRun)
            frames += run;
        run = 0;
    }
    return double(frames) * double(kHallucinationFrame) / kHallucinationRate;
}

bool WhisperHallucination::isMadeUp(const QString& text, const QString& prompt)
{
    // Text in brackets or between notes is a caption of sound, never dictated words.
    static const QRegularExpression caption(QStringLiteral("^\\s*([\\[(♪*][^\\])♪*]*[\\])♪*]\\W*)+$"));
    if (caption.match(text).hasMatch())
        return true;
    static const QSet<QString> phrases {QStringLiteral("thank you"), QStringLiteral("thank you very much"),
        QStringLiteral("thanks for watching"), QStringLiteral("thank you for watching"), QStringLiteral("you"),
        QStringLiteral("bye"), QStringLiteral("music"), QStringLiteral("blank audio")};
    const QString plain = hallucinationPlain(text);
    if (plain.isEmpty() || phrases.contains(plain))
        return true;
    const QStringList promptWords = hallucinationPlain(prompt).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> known(promptWords.begin(), promptWords.end());
    // `plain` has at least one word here, so an empty prompt gives false. Order and repeats do not
    // count.
    const QStringList words = plain.split(QLatin1Char(' '));
    return std::all_of(words.begin(), words.end(), [&](const QString& word) { return known.contains(word); });
}
