/*
 * Runs pocketsphinx_continuous as a child process and collects its results from three places: the
 * text from standard output, the search times from its log and the peak memory from the report of
 * /usr/bin/time. The WAV writer makes a 16 kHz mono file that can serve as the input of such a
 * run. A failed run ends the whole bench, so a returned result comes from a process that exited
 * with code 0.
 */
#include "PeerDecoder.h"

#include "Platform/Speech/PocketSphinxEngine.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include <sndfile.h>

void PeerDecoder::writeWav(const QString& path, const std::vector<float>& samples)
{
    SF_INFO info {};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // The same rounding as the engine's own float → 16 bit conversion.
    std::vector<short> pcm(samples.size());
    // The clamp comes before the scaling, so 1.5 becomes 32767 and does not overflow a short. The
    // cast cuts towards zero: 0.5 gives 16383.5 and is stored as 16383.
    std::transform(samples.begin(), samples.end(), pcm.begin(),
        [](float sample) { return short(std::clamp(sample, -1.0f, 1.0f) * 32767.0f); });
    sf_write_short(file, pcm.data(), sf_count_t(pcm.size()));
    sf_close(file);
}

QString PeerDecoder::beamArgument(double value)
{
    // Precision 0 keeps one significant digit, so 2.6e-7 is passed on as 3e-07.
    return QString::number(value, 'e', 0);
}

// One run of the command-line decoder at the profile's beams, under /usr/bin/time, in a folder
// of its own for its log and time report.
PeerDecoder::Run PeerDecoder::run(const SpeechProfile& profile, const QString& wav, const QString& folder)
{
    const QString model = PocketSphinxEngine::defaultSourceFolder();
    const QString log = folder + QStringLiteral("/peer.log");
    const QString timeReport = folder + QStringLiteral("/peer.time");
    // A log left by an earlier run in this folder would otherwise have its times counted again if
    // this run wrote none.
    QFile::remove(log);
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/time"));
    process.setArguments({QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeReport,
        QStringLiteral("pocketsphinx_continuous"), QStringLiteral("-infile"), wav, QStringLiteral("-hmm"),
        model + QStringLiteral("/en-us"), QStringLiteral("-lm"), model + QStringLiteral("/en-us.lm.bin"),
        QStringLiteral("-dict"), model + QStringLiteral("/cmudict-en-us.dict"), QStringLiteral("-logfn"), log,
        QStringLiteral("-remove_silence"), QStringLiteral("no"), QStringLiteral("-beam"), beamArgument(profile.beam),
        QStringLiteral("-wbeam"), beamArgument(profile.wordBeam), QStringLiteral("-pbeam"),
        beamArgument(profile.phoneBeam), QStringLiteral("-fwdflat"),
        profile.flatPass ? QStringLiteral("yes") : QStringLiteral("no"), QStringLiteral("-maxhmmpf"),
        QString::number(profile.maxActiveHmms), QStringLiteral("-bestpath"), QStringLiteral("yes")});
    process.start();
    // The wait has no time limit, and it returns false when the program could not be started.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "pocketsphinx_continuous failed on %s\n", qPrintable(wav));
        std::exit(1);
    }
    Run run;
    // One line per utterance, should it close any.
    run.text = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    QFile logFile(log);
    if (logFile.open(QIODevice::ReadOnly)) {
        // Adds up the wall times of the passes that ran: 1.20 for fwdtree and 0.05 for bestpath
        // make 1.25. Lines with processor times do not match.
        static const QRegularExpression total(QStringLiteral("TOTAL (fwdtree|fwdflat|bestpath) ([0-9.]+) wall"));
        auto matches = total.globalMatch(QString::fromUtf8(logFile.readAll()));
        while (matches.hasNext())
            run.decodeSeconds += matches.next().captured(2).toDouble();
    }
    QFile report(timeReport);
    // %M is in kilobytes, so 204800 becomes 200. Without a report the value stays 0.
    if (report.open(QIODevice::ReadOnly))
        run.peakMegabytes = report.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    return run;
}
