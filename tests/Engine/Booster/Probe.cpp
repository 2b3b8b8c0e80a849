/*
 * Prints, for each recording listed in FIX_WAVS, the raw words with their confidences and the
 * boosted text, using the custom words from FIX_WORDS; it compares nothing, so the output has to
 * be read by a person.
 */
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "support/SpeechRecordings.h"
#include <QTemporaryDir>
#include <QTest>
class Probe : public QObject { Q_OBJECT
private Q_SLOTS:
    void run() {
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + QStringLiteral("/d.json"));
        CustomVocabularyStore store(defaults);
        // An unset variable or a doubled comma adds no word, because empty parts are skipped.
        for (const QString& w : qEnvironmentVariable("FIX_WORDS").split(QLatin1Char(','), Qt::SkipEmptyParts)) store.add(CustomWord::make(w));
        PocketSphinxEngine engine;
        auto booster = std::make_unique<VocabularyBooster>(store, VocabularyBooster::engineLoader(engine));
        // Taken before the move below hands ownership to the transcriber; the pointer is valid
        // only as long as t lives.
        VocabularyBooster* b = booster.get();
        ParakeetTranscriber t(engine, store, std::move(booster), nullptr);
        b->warmUpFully();
        for (const QString& p : qEnvironmentVariable("FIX_WAVS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            auto s = t.transcribeStages(SpeechRecordings::readSamples(p), 16000);
            QString conf; for (auto& w : s.words) conf += w.text + QStringLiteral("(") + QString::number(w.confidence, 'f', 2) + QStringLiteral(") ");
            fprintf(stderr, "RESULT %s\n  raw=%s\n  boosted=%s\n", qPrintable(p), qPrintable(conf), qPrintable(s.boosted));
        }
    }
};
QTEST_GUILESS_MAIN(Probe)
#include "Probe.moc"
