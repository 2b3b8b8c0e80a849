/*
 * Checks the table that maps user-facing model names to the repositories they are fetched from.
 * One test looks up fixed names and compares the literal repository, the other walks the whole
 * table and asks the engine whether it knows each name.
 */
#include "Platform/Speech/Whisper/WhisperEngine.h"
#include "Platform/Speech/Whisper/WhisperModelCatalog.h"

#include <QSet>
#include <QTest>

// The user-facing model names and the conversions they run from.
class TestWhisperModelCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesRunFromTheirConversions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("repository");
        // The transcriber's default, the second ear's, and the sizes the eval command compares.
        QTest::newRow("distil large-v3 turbo") << QStringLiteral("distil-whisper_distil-large-v3_turbo")
                                               << QStringLiteral("Systran/faster-distil-whisper-large-v3");
        QTest::newRow("small") << QStringLiteral("openai_whisper-small")
                               << QStringLiteral("Systran/faster-whisper-small");
        QTest::newRow("medium") << QStringLiteral("openai_whisper-medium")
                                << QStringLiteral("Systran/faster-whisper-medium");
        QTest::newRow("large-v3") << QStringLiteral("openai_whisper-large-v3")
                                  << QStringLiteral("Systran/faster-whisper-large-v3");
        // Nothing in this name says turbo, so the repository cannot be derived from the spelling
        // and has to come from the table.
        QTest::newRow("large-v3 turbo") << QStringLiteral("openai_whisper-large-v3-v20240930")
                                        << QStringLiteral("mobiuslabsgmbh/faster-whisper-large-v3-turbo");
        // An empty repository in a row means that the lookup must give no value.
        QTest::newRow("unknown") << QStringLiteral("openai_whisper-huge") << QString();
    }

    void namesRunFromTheirConversions()
    {
        QFETCH(QString, name);
        QFETCH(QString, repository);
        // Turns a missing value into an empty string, so known and unknown names share one
        // comparison.
        QCOMPARE(WhisperModelCatalog::repository(name).value_or(QString()), repository);
    }

    // Each name is a folder name the engine takes, once.
    void everyNameIsAnEngineModel()
    {
        QSet<QString> names;
        for (const WhisperModelSource& source : WhisperModelCatalog::sources()) {
            const QString name = QString::fromLatin1(source.name);
            QVERIFY2(WhisperEngine::knowsModel(name), source.name);
            // Has to run before the insert, or each name would be found as its own duplicate.
            QVERIFY2(!names.contains(name), source.name);
            names.insert(name);
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperModelCatalog)
#include "TestWhisperModelCatalog.moc"
