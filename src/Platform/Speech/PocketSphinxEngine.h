#pragma once

#include "Platform/Speech/SpeechEngine.h"

// The speech engine over CMU PocketSphinx and Debian's US English model. Its "download" takes
// the model from the system's PocketSphinx model installation.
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
