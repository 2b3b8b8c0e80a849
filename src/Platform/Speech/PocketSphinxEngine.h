#pragma once

#include "Platform/Speech/SpeechEngine.h"

// The speech engine over CMU PocketSphinx and Debian's US English model. Its "download" takes
// the model from the system's PocketSphinx model installation. A decode closes its utterance at
// every pause of 0.3 s (below -40 dBFS, after 2 s of audio) and goes on with a new one, a stream
// and a whole decode at the same places, so that the end of a long recording only leaves its
// last utterance to finish.
class PocketSphinxEngine final : public SpeechEngine
{
public:
    // `sourceFolder` holds the model as Debian installs it: the acoustic model folder "en-us",
    // "en-us.lm.bin" and "cmudict-en-us.dict".
    explicit PocketSphinxEngine(QString sourceFolder = defaultSourceFolder());

    static QString defaultSourceFolder();

    QString downloadModel(const QString& modelName, const QString& downloadBase = {}) override;
    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override;

private:
    QString m_sourceFolder;
};
