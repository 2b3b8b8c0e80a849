/*
 * Loads recorded speech with its reference texts and measures how far a recognised text is from a
 * reference. librivox and cards turn the matching lines of a transcription list into WAV paths and
 * words, and readSamples loads such a path. wordErrorRate builds on wordErrors, and both split
 * texts through wordsOf, so case and closing sentence marks are no errors.
 */
#include "support/SpeechRecordings.h"

#include "Platform/Foundation/Regex.h"

#include <QFile>

#include <algorithm>

#include <sndfile.h>

namespace SpeechRecordings {

namespace {

const QString kData = QStringLiteral("/usr/share/pocketsphinx/test/data");

// Lower case, without the marks the engine's styling adds or a written reference has.
QStringList wordsOf(const QString& text)
{
    QStringList words = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) {
        while (!word.isEmpty() && QStringLiteral(".?!,;:").contains(word.back()))
            word.chop(1);
    }
    // A token of marks alone, such as "...", is empty by now and must not count as a word.
    words.removeAll(QString());
    return words;
}

// "<s> words </s> (file-id)" lines.
std::vector<Recording> transcribed(const QString& folder, const QString& transcription)
{
    std::vector<Recording> recordings;
    QFile file(folder + QLatin1Char('/') + transcription);
    if (!file.open(QIODevice::ReadOnly))
        return recordings;
    // "<s> two of clubs </s> (007)" gives the words "two of clubs" and the file 007.wav. Other
    // lines, such as the empty one after the last newline, are skipped.
    static const Regex line(QStringLiteral("^<s> (.*) </s> \\((.*)\\)$"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const auto match = line.firstMatch(QString::fromUtf8(raw).trimmed());
        if (match)
            recordings.push_back({folder + QLatin1Char('/') + match->captured(2) + QStringLiteral(".wav"),
                match->captured(1).trimmed()});
    }
    return recordings;
}

} // namespace

std::vector<Recording> librivox()
{
    return transcribed(kData + QStringLiteral("/librivox"), QStringLiteral("transcription"));
}

std::vector<Recording> cards()
{
    return transcribed(kData + QStringLiteral("/cards"), QStringLiteral("cards.transcription"));
}

std::vector<float> readSamples(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples;
    if (info.channels == 1 && info.samplerate == 16000) {
        samples.resize(static_cast<size_t>(info.frames));
        // Cuts the buffer to the frames really read, which may be fewer than the header promised.
        samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)));
    }
    sf_close(file);
    return samples;
}

int wordErrors(const QString& reference, const QString& hypothesis)
{
    const QStringList expected = wordsOf(reference);
    const QStringList heard = wordsOf(hypothesis);
    // Two rows of the edit distance table are enough: previous[j] is the distance from the
    // expected words handled so far to the first j heard ones. With none expected, that is j
    // insertions.
    std::vector<int> previous(heard.size() + 1);
    std::vector<int> current(heard.size() + 1);
    for (qsizetype j = 0; j <= heard.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const int substitution = previous[j - 1] + (expected[i - 1] == heard[j - 1] ? 0 : 1);
            // The cheapest of a missed word, an extra word and a match or substitution: "ten of
            // clubs" heard as "ten clubs" costs 1.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[heard.size()];
}

double wordErrorRate(const QString& reference, const QString& hypothesis)
{
    const qsizetype referenceWords = wordsOf(reference).size();
    // Avoids dividing by zero. Otherwise the rate can pass 1: "ace" heard as "ace of clubs" has
    // two errors for one word, so 2.0.
    if (referenceWords == 0)
        return wordsOf(hypothesis).isEmpty() ? 0.0 : 1.0;
    return double(wordErrors(reference, hypothesis)) / double(referenceWords);
}

} // namespace SpeechRecordings
