#pragma once

#include "Platform/Speech/SpeechProfile.h"

#include <QString>

#include <vector>

// The command-line decoder (pocketsphinx_continuous) as the speech benches run it.
namespace PeerDecoder {

struct Run
{
    // From the peer's own log: the wall time of its search passes.
    double decodeSeconds = 0;
    QString text;
    // Of the peer process itself, from /usr/bin/time.
    double peakMegabytes = 0;
};

// One run at the profile's beams, under /usr/bin/time; `folder` takes its log and time report.
Run run(const SpeechProfile& profile, const QString& wav, const QString& folder);
// 16 kHz mono 16-bit, rounded as the engine rounds.
void writeWav(const QString& path, const std::vector<float>& samples);
QString beamArgument(double value);

} // namespace PeerDecoder
