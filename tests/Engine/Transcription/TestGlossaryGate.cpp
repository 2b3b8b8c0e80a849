/*
 * Checks how the custom vocabulary is narrowed to the words a booster has heard before it becomes
 * the recognizer's prompt. The gate sits between the vocabulary store, a fake booster and a fake
 * recognizer: listen opens a recording, each feed passes audio to the booster, and the words
 * spotted are written to the recognizer's vocabularyPrompt. The tests steer the fake's spotting
 * with setHeard and read the prompt back after each step. The selection rule itself is also
 * checked alone, through promptWords.
 */
#include "Engine/Transcription/GlossaryGate.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/FakeTranscriptBooster.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

// Lets the optional list be used as a column of test data, which Qt stores by its meta type.
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestGlossaryGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so no heard word or stored setting carries
    // over from one to the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        // Written before the store is built on these defaults. The tests count on a glossary of
        // just the three words added below, in that order.
        m_defaults->setInteger(VocabularySettingsKeys::customWordsSeedVersion, 1);
        m_store = std::make_unique<CustomVocabularyStore>(*m_defaults);
        for (const char* word : {"Mirvane", "Zhang Wei", "Kafka"})
            m_store->add(CustomWord::make(QString::fromUtf8(word)));
        m_recognizer = std::make_shared<FakeRecognizer>();
        m_booster = std::make_shared<FakeTranscriptBooster>();
        m_booster->listens = true;
        m_gate = std::make_shared<GlossaryGate>(*m_store, m_booster);
        // The recognizer must be attached before a test listens, since the prompt is read from
        // this very object.
        m_gate->useRecognizer(m_recognizer);
    }

    void promptWords_data()
    {
        QTest::addColumn<std::optional<QStringList>>("heard");
        QTest::addColumn<QStringList>("prompt");
        const QStringList all {QStringLiteral("Mirvane"), QStringLiteral("Zhang Wei"), QStringLiteral("Kafka")};
        // No value and an empty list mean different things: without a listening every word is
        // offered, while a listening that heard nothing offers none.
        QTest::newRow("not listened to: every word") << std::optional<QStringList>() << all;
        QTest::newRow("nothing heard: no glossary") << std::optional(QStringList()) << QStringList();
        QTest::newRow("one word heard") << std::optional(QStringList {QStringLiteral("Kafka")})
                                        << QStringList {QStringLiteral("Kafka")};
        // The result is the store's list filtered by what was heard, so the order of hearing is
        // lost: Kafka, Zhang Wei comes out as Zhang Wei, Kafka.
        QTest::newRow("in the store's order, not the hearing's")
            << std::optional(QStringList {QStringLiteral("Kafka"), QStringLiteral("Zhang Wei")})
            << QStringList {QStringLiteral("Zhang Wei"), QStringLiteral("Kafka")};
        // A heard term that the store does not hold is dropped, not added: Jira vanishes and
        // Mirvane stays.
        QTest::newRow("a term no longer a custom word")
            << std::optional(QStringList {QStringLiteral("Jira"), QStringLiteral("Mirvane")})
            << QStringList {QStringLiteral("Mirvane")};
        QTest::newRow("part of a word is not the word")
            << std::optional(QStringList {QStringLiteral("Zhang")}) << QStringList();
    }

    void promptWords()
    {
        QFETCH(std::optional<QStringList>, heard);
        QFETCH(QStringList, prompt);
        QCOMPARE(GlossaryGate::promptWords(m_store->snapshot(), heard), prompt);
    }

    // The booster spots a word by its trimmed spelling; the glossary writes it as the user did.
    void aSpellingWithSpacesIsHeardTrimmed()
    {
        m_store->add(CustomWord::make(QStringLiteral(" Siobhan ")));
        QCOMPARE(GlossaryGate::promptWords(m_store->snapshot(), QStringList {QStringLiteral("Siobhan")}),
            QStringList {QStringLiteral(" Siobhan ")});
    }

    // A listening primes the recognizer with nothing until it hears a word, and a word once heard
    // stays for the rest of the recording even when the spotting drops it later.
    void theGlossaryGrowsWithWhatIsHeard()
    {
        const std::unique_ptr<TranscriptBooster::Listening> listening = m_gate->listen();
        QVERIFY(listening);
        QCOMPARE(prompt(), QStringList());

        // Changes what the fake will spot; the prompt follows when the next block is fed.
        m_booster->setHeard({QStringLiteral("Kafka")});
        listening->feed(m_block);
        QCOMPARE(prompt(), QStringList {QStringLiteral("Kafka")});
        QCOMPARE(listening->heardTerms(), QStringList {QStringLiteral("Kafka")});

        m_booster->setHeard({QStringLiteral("Mirvane")});
        listening->feed(m_block);
        // The spotting now reports Mirvane alone, yet Kafka stays. The union is written in the
        // store's order, so Mirvane comes first although it was heard second.
        QCOMPARE(prompt(), (QStringList {QStringLiteral("Mirvane"), QStringLiteral("Kafka")}));

        m_booster->setHeard({});
        listening->finish();
        QCOMPARE(prompt(), (QStringList {QStringLiteral("Mirvane"), QStringLiteral("Kafka")}));
        QCOMPARE(m_booster->finishedListenings.load(), 1);
        // Two blocks of 1600 samples, 3200 in all: each block reached the booster once and
        // finishing added none.
        QCOMPARE(m_booster->heardSampleCount.load(), qsizetype(2 * m_block.size()));
    }

    // A recording's glossary is its own: an earlier listening still open no longer changes it, and
    // a recording the booster does not listen to gets every word.
    void eachRecordingStartsAfresh()
    {
        const std::unique_ptr<TranscriptBooster::Listening> earlier = m_gate->listen();
        m_booster->setHeard({QStringLiteral("Kafka")});
        earlier->feed(m_block);
        QCOMPARE(prompt(), QStringList {QStringLiteral("Kafka")});

        // Emptied first, so the new listening has nothing to find and Kafka could only be left
        // over from the earlier one.
        m_booster->setHeard({});
        const std::unique_ptr<TranscriptBooster::Listening> later = m_gate->listen();
        QCOMPARE(prompt(), QStringList());
        m_booster->setHeard({QStringLiteral("Mirvane")});
        // The earlier listening now hears Mirvane, but it no longer owns the glossary, so the
        // prompt stays empty.
        earlier->feed(m_block);
        QCOMPARE(prompt(), QStringList());

        m_booster->listens = false;
        // With no listening to narrow the glossary, the gate returns null and primes all three
        // words at once.
        QVERIFY(!m_gate->listen());
        QCOMPARE(
            prompt(), (QStringList {QStringLiteral("Mirvane"), QStringLiteral("Zhang Wei"), QStringLiteral("Kafka")}));
        // The second listening has been superseded too: feeding it while Mirvane is set must not
        // shrink the full list to one word.
        later->feed(m_block);
        QCOMPARE(prompt().size(), 3);

        // A recognizer loaded later is primed with the latest recording's glossary.
        const auto loaded = std::make_shared<FakeRecognizer>();
        m_gate->prime(*loaded);
        QCOMPARE(loaded->vocabularyPrompt.size(), 3);
    }

    // While the booster waits for the last recording's boost, the new recording is primed with
    // nothing, not with what the last one heard.
    void aWaitingListenPrimesNothingMeanwhile()
    {
        const std::unique_ptr<TranscriptBooster::Listening> earlier = m_gate->listen();
        m_booster->setHeard({QStringLiteral("Kafka")});
        earlier->feed(m_block);
        QCOMPARE(prompt(), QStringList {QStringLiteral("Kafka")});

        // The fake's listen stops at this gate, which makes the moment between asking and getting
        // an answer long enough to look at.
        Gate release;
        m_booster->listenGate = &release;
        // The booster will decline once released, so the final prompt of three words is easy to
        // tell from the empty one in between.
        m_booster->listens = false;
        // listen blocks until the gate opens, so it needs a thread of its own while this one reads
        // the prompt.
        std::thread listening([this] { m_gate->listen(); });
        // Waits until the other thread has reached the booster; reading the prompt sooner could
        // still find Kafka from the earlier recording.
        while (release.waiting() == 0)
            std::this_thread::yield();
        QCOMPARE(prompt(), QStringList());
        release.open();
        listening.join();
        QCOMPARE(prompt().size(), 3);
    }

    // The booster reuses what its own listening found.
    void aHeardBoostGetsTheBoostersListening()
    {
        const std::unique_ptr<TranscriptBooster::Listening> listening = m_gate->listen();
        listening->feed(m_block);
        listening->finish();
        // The gate is handed the listening it gave out itself, not one made by the booster.
        m_gate->boostHeard(QStringLiteral("hello"), {}, m_block, {}, *listening);
        QCOMPARE(m_booster->heardBoostCalls.load(), 1);
        // The booster must receive its own listening type. If the gate passed on its own object,
        // this cast would give null.
        QVERIFY(dynamic_cast<const FakeTranscriptBooster::Listening*>(m_booster->boostedListening.load()));
    }

private:
    QStringList prompt()
    {
        // The prompt can be written from another thread, as in the waiting test, so it is copied
        // under the recognizer's mutex.
        const std::lock_guard lock(m_recognizer->mutex);
        return m_recognizer->vocabularyPrompt;
    }

    const AudioSamples m_block = AudioSamples(1600, 0.1f);
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    std::shared_ptr<FakeRecognizer> m_recognizer;
    std::shared_ptr<FakeTranscriptBooster> m_booster;
    // Members are destroyed in reverse order, so when the fixture ends the gate goes before the
    // store and defaults it was built from.
    std::shared_ptr<GlossaryGate> m_gate;
};

QTEST_GUILESS_MAIN(TestGlossaryGate)
#include "TestGlossaryGate.moc"
