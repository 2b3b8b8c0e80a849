#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The LibriVox and playing-card recordings of Debian's pocketsphinx-testdata with their reference
// texts, and the word error rate that real-engine tests bound.
namespace SpeechRecordings {

struct Recording
{
    QString path;
    // Lower-case words, without the sentence marks.
    QString reference;
};

// The five recordings (16 kHz mono, 3–7 s), in the order of the package's file list.
std::vector<Recording> librivox();
// The five short recordings of playing cards (16 kHz mono, 1–3.5 s), in the same order.
std::vector<Recording> cards();
// Samples of a 16 kHz mono WAV file as floats in -1…1; empty when it cannot be read.
std::vector<float> readSamples(const QString& path);
// Word-level edit distance between the two texts (lower-cased words).
int wordErrors(const QString& reference, const QString& hypothesis);
// The edit distance divided by the number of reference words.
double wordErrorRate(const QString& reference, const QString& hypothesis);

} // namespace SpeechRecordings
