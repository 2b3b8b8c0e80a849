/*
 * Drives the transcriber with a fake engine, booster and second ear, so that each stage's input,
 * output and number of calls can be checked exactly. A pass puts silence before the samples,
 * decodes them, builds words from the token timings, lets the booster and then the second ear
 * revise the text, and picks the low-confidence words that survive. The tests also cover
 * recordings heard live, loading and retrying, the choice of model, and a model fetched during
 * use. Every test gets fresh objects from init(), and because the transcriber keeps references to
 * the engine, store and tasks, it has to be replaced or dropped before they are.
 */
#include "Engine/Transcription/LiveTranscription.h"
#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/FakeTranscriptBooster.h"
#include "Fakes/FakeTranscriptRechecker.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/HubDownload.h"
#include "support/Gate.h"
#include "support/ModelHubTestServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The confidence is the second argument here but the last field of the struct. The second field is
// 7 for every token, so no test can tell tokens apart by it.
TokenTiming token(const QString& text, float confidence, double start, double end)
{
    return TokenTiming {text, 7, start, end, confidence};
}

// For the hint rows, which look at text and confidence only, so both times stay zero.
ConfidenceWord word(const QString& text, float confidence)
{
    return ConfidenceWord {text, confidence, 0.0, 0.0};
}

using Words = std::vector<ConfidenceWord>;
using Tokens = std::vector<TokenTiming>;

} // namespace

// Lets the data tables below hold these vectors in a column. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(Tokens)

class TestParakeetTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so no counts
    // or loaded models carry over from one to the next.
    void init()
    {
        // The previous test's tasks end before what they use is replaced.
        m_tasks = std::make_unique<TaskScope>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        // A new installation starts with one seeded custom word.
        m_store = std::make_unique<CustomVocabularyStore>(*m_defaults);
        // Several tests rely on the seeded word: without any custom word the booster is not
        // called, and the expected prompts begin with it.
        QVERIFY(!m_store->snapshot().isEmpty());
        m_engine = std::make_unique<FakeSpeechEngine>();
        auto booster = std::make_unique<FakeTranscriptBooster>();
        auto secondEar = std::make_unique<FakeTranscriptRechecker>();
        // The raw pointers are taken before ownership moves into the transcriber. They are valid
        // only as long as that transcriber, so a test that replaces or resets it must not touch
        // them afterwards.
        m_booster = booster.get();
        m_secondEar = secondEar.get();
        m_transcriber = std::make_unique<ParakeetTranscriber>(
            *m_engine, *m_store, *m_tasks, std::move(booster), std::move(secondEar));
    }

    // Drops users before what they use: the transcriber refers to the store, and the store to the
    // defaults. The engine and the task scope stay until the next init() or the end of the object.
    void cleanup()
    {
        m_transcriber.reset();
        m_store.reset();
        m_defaults.reset();
    }

    // An empty recording returns before anything else happens: the result is a default Stages, no
    // model is fetched, neither helper is called and nothing is logged.
    void emptyInputLoadsNothing()
    {
        LogCapture log;
        QCOMPARE(m_transcriber->transcribeStages({}, 16000), ParakeetTranscriber::Stages {});
        QCOMPARE(m_engine->downloadCalls.load(), 0);
        QCOMPARE(m_booster->boostCalls.load() + m_secondEar->rescueCalls.load(), 0);
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!m_transcriber->isWarm());
    }

    // Follows one recording through the whole pass. The fakes give a different text at each stage,
    // so a stage that is skipped or handed the wrong input shows up in a comparison.
    void onePassRunsEveryStage()
    {
        // "hello" comes in two pieces to show how a word is formed: it takes the lower confidence,
        // 0.5 of 0.9 and 0.5, the start of the first piece, 0.5, and the end of the last, 0.7.
        m_engine->recognizer->result = Recognition {QStringLiteral("hello world"), 0.7f,
            Tokens {token(QStringLiteral(" hel"), 0.9f, 0.5, 0.6), token(QStringLiteral("lo"), 0.5f, 0.6, 0.7),
                token(QStringLiteral(" world"), 0.8f, 0.8, 1.1)}};
        m_booster->answer = QStringLiteral("hello World");
        // The spaces and the newline around this answer are deliberate: the stages keep them,
        // while the hinted result further down is trimmed.
        m_secondEar->answer = QStringLiteral("  hello Wörld \n");
        const AudioSamples samples(16000, 0.25f);
        LogCapture log;
        const ParakeetTranscriber::Stages stages = m_transcriber->transcribeStages(samples, 16000);

        // 0.4 s of silence goes in front; the recording follows unchanged.
        const std::vector<float>& decoded = m_engine->recognizer->decodedSamples;
        // 0.4 s at 16000 samples a second is 6400 samples, and 6400 + 16000 = 22400.
        QCOMPARE(decoded.size(), size_t(22400));
        QVERIFY(std::all_of(decoded.begin(), decoded.begin() + 6400, [](float s) { return s == 0.0f; }));
        QVERIFY(std::all_of(decoded.begin() + 6400, decoded.end(), [](float s) { return s == 0.25f; }));
        QCOMPARE(m_engine->recognizer->languages, QStringList({QStringLiteral("en")}));

        QCOMPARE(stages.raw, QStringLiteral("hello world"));
        QCOMPARE(stages.boosted, QStringLiteral("hello World"));
        QCOMPARE(stages.finalText, QStringLiteral("  hello Wörld \n"));
        QCOMPARE(stages.sentenceConfidence, std::optional(0.7f));
        QCOMPARE(stages.words,
            (Words {ConfidenceWord {QStringLiteral("hello"), 0.5f, 0.5, 0.7},
                ConfidenceWord {QStringLiteral("world"), 0.8f, 0.8, 1.1}}));
        // "hello" is low but still in the final text.
        QCOMPARE(stages.lowConfidenceWords, QStringList({QStringLiteral("hello")}));

        // The booster gets the raw text, all three tokens rather than the two words, and the
        // padded samples, since the token times count from the start of the silence.
        QCOMPARE(m_booster->seenTranscript, QStringLiteral("hello world"));
        QCOMPARE(m_booster->seenTokens.size(), size_t(3));
        QCOMPARE(m_booster->seenSampleCount, size_t(22400));
        QCOMPARE(m_booster->seenWords, stages.words);
        // The second ear gets both the raw and the boosted text, so it can see what the booster
        // changed.
        QCOMPARE(m_secondEar->seenRaw, QStringLiteral("hello world"));
        QCOMPARE(m_secondEar->seenCurrent, QStringLiteral("hello World"));
        QCOMPARE(m_secondEar->seenSampleCount, size_t(22400));

        // Only "hello" is listed, as 0.5 is below the threshold of 0.65 and the 0.8 of "world" is
        // not.
        QVERIFY(log.contains(QStringLiteral("mirvane: 🎚️ sentence confidence 70% — 1 low [<65%]: hello 50%")));
        static const QRegularExpression stageTimes(
            QStringLiteral("^mirvane: ⏱ stage times — fake \\d+ms · boost \\d+ms · second-ear \\d+ms$"));
        QCOMPARE(log.lines().filter(stageTimes).size(), 1);

        // This is a second complete pass over the same samples. The single download and load
        // checked after it show that the model is kept between passes.
        const TranscriptionResult result = m_transcriber->transcribeHinted(samples, 16000);
        QCOMPARE(result, (TranscriptionResult {QStringLiteral("hello Wörld"), {QStringLiteral("hello")}, 0.7f}));
        QCOMPARE(m_engine->downloads.size(), 1);
        QCOMPARE(m_engine->loads, QStringList({QStringLiteral("/models/openai_whisper-base|openai_whisper-base|all")}));
        QVERIFY(m_transcriber->isWarm());
    }

    // Records the same audio twice, before and after the model has loaded, and tells the two paths
    // apart by counters: a whole decode raises decodeCalls, a live one raises finishedStreams.
    // Both must give equal stages.
    void aRecordingHeardLiveIsOnlyFinished()
    {
        m_engine->recognizer->result = Recognition {QStringLiteral("hello world"), 0.7f,
            Tokens {token(QStringLiteral(" hello"), 0.9f, 0.5, 0.7), token(QStringLiteral(" world"), 0.8f, 0.8, 1.1)}};
        m_booster->listens = true;
        const std::shared_ptr<RecordingListener> listener = m_transcriber->recordingListener().lock();
        QVERIFY(listener);
        const AudioSamples samples(16000, 0.25f);
        // Sends the 16000 samples as uneven blocks of 10000 and 6000, so the result can't depend
        // on one fixed block size.
        const auto record = [&] {
            listener->recordingBegan();
            listener->recordingHeard(std::span(samples).first(10000));
            listener->recordingHeard(std::span(samples).subspan(10000));
            listener->recordingEnded(true);
        };

        // Before the model has loaded a recording is decoded after it ends.
        record();
        // This call loads the model as well, which is what lets the second recording be decoded
        // while it is heard.
        const ParakeetTranscriber::Stages beforeLoad = m_transcriber->transcribeStages(samples, 16000);
        QCOMPARE(m_engine->recognizer->decodeCalls.load(), 1);
        QCOMPARE(m_engine->recognizer->finishedStreams.load(), 0);

        record();
        const ParakeetTranscriber::Stages live = m_transcriber->transcribeStages(samples, 16000);
        // The count is still 1 from the first pass: the live stream was finished instead of
        // decoding the samples again.
        QCOMPARE(m_engine->recognizer->decodeCalls.load(), 1);
        QCOMPARE(m_engine->recognizer->finishedStreams.load(), 1);
        QCOMPARE(m_engine->recognizer->decodedSamples.size(), size_t(22400));
        // Each was heard once, live or whole before its decode.
        QCOMPARE(m_booster->heardBoostCalls.load(), 2);
        // Each pass lets the booster hear the lead-in and the recording, 22400 samples, so the two
        // passes add up to 44800.
        QCOMPARE(m_booster->heardSampleCount.load(), qsizetype(2 * 22400));
        QCOMPARE(m_booster->seenSampleCount, size_t(22400));
        QCOMPARE(live, beforeLoad);
        // A stream left open here would mean that one of the recordings was started but neither
        // finished nor dropped.
        QCOMPARE(m_engine->recognizer->openStreams.load(), 0);
    }

    // Their spellings, oldest first, without the aliases; a word added before a recording heard
    // live primes its decode too.
    void theCustomWordsPrimeTheRecognizer()
    {
        m_store->add(CustomWord::make(QStringLiteral("Kubernetes"), {QStringLiteral("cooper netties")}));
        const AudioSamples samples(16000, 0.25f);
        // Besides checking the prompt, this pass loads the model. Without it the next recording
        // would be decoded whole and finishedStreams would stay at 0.
        m_transcriber->transcribeStages(samples, 16000);
        QCOMPARE(m_engine->recognizer->decodedPrompt,
            QStringList({QStringLiteral("Mirvane"), QStringLiteral("Kubernetes")}));

        m_store->add(CustomWord::make(QStringLiteral("Siobhan")));
        const std::shared_ptr<RecordingListener> listener = m_transcriber->recordingListener().lock();
        listener->recordingBegan();
        listener->recordingHeard(samples);
        listener->recordingEnded(true);
        m_transcriber->transcribeStages(samples, 16000);
        QCOMPARE(m_engine->recognizer->finishedStreams.load(), 1);
        QCOMPARE(m_engine->recognizer->decodedPrompt,
            QStringList({QStringLiteral("Mirvane"), QStringLiteral("Kubernetes"), QStringLiteral("Siobhan")}));
    }

    // Only the custom words the booster heard in the recording prime its decode, whether it heard
    // them live or listened to the whole recording before the decode; every word when it did not
    // listen. What it heard is reused by its boost.
    void theGlossaryHoldsWhatTheBoosterHeard_data()
    {
        // An empty "heard" list means two things, depending on "listens": a booster that listened
        // and heard nothing gives an empty prompt, while one that did not listen gives no
        // information, so every word is used.
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("listens");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("prompt");
        const QStringList all {QStringLiteral("Mirvane"), QStringLiteral("Kubernetes"), QStringLiteral("Siobhan")};
        // The heard words are given in the opposite order to the store's, to show that the prompt
        // follows the store: Siobhan, Mirvane goes in and Mirvane, Siobhan comes out.
        const QStringList two {QStringLiteral("Siobhan"), QStringLiteral("Mirvane")};
        const QStringList twoInOrder {QStringLiteral("Mirvane"), QStringLiteral("Siobhan")};
        QTest::newRow("whole: words heard") << false << true << two << twoInOrder;
        QTest::newRow("whole: nothing heard") << false << true << QStringList() << QStringList();
        QTest::newRow("whole: not listened to") << false << false << QStringList() << all;
        QTest::newRow("live: words heard") << true << true << two << twoInOrder;
        QTest::newRow("live: nothing heard") << true << true << QStringList() << QStringList();
        QTest::newRow("live: not listened to") << true << false << QStringList() << all;
    }

    // Runs once for each row above. The seeded word and the two added here make up the full list
    // of three.
    void theGlossaryHoldsWhatTheBoosterHeard()
    {
        QFETCH(bool, live);
        QFETCH(bool, listens);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, prompt);
        m_store->add(CustomWord::make(QStringLiteral("Kubernetes")));
        m_store->add(CustomWord::make(QStringLiteral("Siobhan")));
        m_booster->listens = listens;
        m_booster->setHeard(heard);
        // The result needs a token with times, because the boost is skipped without them and the
        // last check expects one boost in every row.
        m_engine->recognizer->result
            = Recognition {QStringLiteral("hello"), 0.9f, Tokens {token(QStringLiteral(" hello"), 0.9f, 0.4, 0.9)}};
        const AudioSamples samples(16000, 0.25f);
        if (live) {
            // A live stream needs a loaded model, so it is loaded before the recording begins.
            // Otherwise the live rows would take the whole-recording path.
            m_transcriber->warmUpPrimary();
            // The cast gives access to settle(), which the test calls on the concrete type to wait
            // for the listening.
            const auto listener
                = std::dynamic_pointer_cast<LiveTranscription>(m_transcriber->recordingListener().lock());
            listener->recordingBegan();
            listener->recordingHeard(samples);
            // What the listening heard is known before the recording ends.
            listener->settle();
            listener->recordingEnded(true);
        }
        m_transcriber->transcribeStages(samples, 16000);
        QCOMPARE(m_engine->recognizer->finishedStreams.load(), live ? 1 : 0);
        QCOMPARE(m_engine->recognizer->decodedPrompt, prompt);
        // Live or whole, the booster hears the lead-in too: 16000 + 6400 = 22400 samples, and none
        // when it does not listen.
        QCOMPARE(m_booster->heardSampleCount.load(), listens ? qsizetype(samples.size() + 6400) : 0);
        // The boost itself runs in every row. Only when the booster listened does it work from
        // what was already heard.
        QCOMPARE(m_booster->heardBoostCalls.load(), listens ? 1 : 0);
        QCOMPARE(m_booster->boostCalls.load(), 1);
    }

    // Takes away one of the booster's two needs at a time, first the custom words and then the
    // token timings. In both cases the boosted text must equal the raw text, not the booster's
    // prepared answer.
    void theBoosterNeedsCustomWordsAndTimings()
    {
        m_engine->recognizer->result
            = Recognition {QStringLiteral("hi"), 0.9f, Tokens {token(QStringLiteral(" hi"), 0.9f, 0.4, 0.6)}};
        m_booster->answer = QStringLiteral("boosted");
        // Removes every word in the store, including the one it is seeded with. One left over
        // would be enough for the booster to run.
        for (const CustomWord& custom : m_store->snapshot())
            m_store->remove(custom.id);
        // One sample is enough for a full pass, since only an empty recording returns early.
        ParakeetTranscriber::Stages stages = m_transcriber->transcribeStages({0.1f}, 16000);
        QCOMPARE(stages.boosted, stages.raw);
        QCOMPARE(m_booster->boostCalls.load(), 0);

        // Words again, but no token timings: no words, no booster, still the second ear.
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_engine->recognizer->result = Recognition {QStringLiteral("hi"), 0.9f, std::nullopt};
        LogCapture log;
        stages = m_transcriber->transcribeStages({0.1f}, 16000);
        QCOMPARE(stages.boosted, QStringLiteral("hi"));
        QVERIFY(stages.words.empty());
        QCOMPARE(m_booster->boostCalls.load(), 0);
        // Two passes and two rescues: the second ear depends on neither custom words nor timings.
        QCOMPARE(m_secondEar->rescueCalls.load(), 2);
        QVERIFY(log.contains(QStringLiteral("mirvane: 🎚️ sentence confidence 90% (no token timings)")));
    }

    // Rows for joining tokens into words. A leading space starts a new word and any other token
    // extends the current one. A word keeps the lowest confidence of its pieces, the start of its
    // first piece and the end of its last.
    void wordsFromTokens_data()
    {
        QTest::addColumn<Tokens>("tokens");
        QTest::addColumn<Words>("words");
        QTest::newRow("pieces join") << Tokens {token(QStringLiteral(" hel"), 0.9f, 0.5, 0.6),
            token(QStringLiteral("lo"), 0.4f, 0.6, 0.7), token(QStringLiteral(" world"), 0.8f, 0.8, 1.0)}
                                     << Words {ConfidenceWord {QStringLiteral("hello"), 0.4f, 0.5, 0.7},
                                            ConfidenceWord {QStringLiteral("world"), 0.8f, 0.8, 1.0}};
        // The token of blanks adds neither its text nor its confidence of 0.1, and it does not end
        // the word: "cd" has no leading space, so it joins "ab". The result takes the lower of 0.3
        // and 0.6 and runs from 0.1 to 0.4.
        QTest::newRow("first without a space; spaces only dropped")
            << Tokens {token(QStringLiteral("ab"), 0.3f, 0.1, 0.2), token(QStringLiteral(" \t "), 0.1f, 0.2, 0.3),
                   token(QStringLiteral("cd"), 0.6f, 0.3, 0.4)}
            << Words {ConfidenceWord {QStringLiteral("abcd"), 0.3f, 0.1, 0.4}};
        // A confidence that is not a number must not spread to the word. The text and the end time
        // of "ay" still count, but the 0.7 of " ok" stays.
        QTest::newRow("not a number keeps the word's own")
            << Tokens {token(QStringLiteral(" ok"), 0.7f, 0.1, 0.2),
                   token(QStringLiteral("ay"), std::nanf(""), 0.2, 0.3)}
            << Words {ConfidenceWord {QStringLiteral("okay"), 0.7f, 0.1, 0.3}};
        // Only a space starts a word, so the tab is dropped and "b" joins "a", while the newline
        // at the end stays in the text.
        QTest::newRow("a newline is kept, a leading tab is no new word")
            << Tokens {token(QStringLiteral(" a"), 0.5f, 0.1, 0.2), token(QStringLiteral("\tb\n"), 0.5f, 0.2, 0.3)}
            << Words {ConfidenceWord {QStringLiteral("ab\n"), 0.5f, 0.1, 0.3}};
        QTest::newRow("none") << Tokens {} << Words {};
    }

    // Exact comparison works here because each confidence and time is taken over from a token,
    // with no arithmetic that could round it.
    void wordsFromTokens()
    {
        QFETCH(Tokens, tokens);
        QFETCH(Words, words);
        QCOMPARE(ParakeetTranscriber::confidenceWords(tokens), words);
    }

    // Rows for choosing the words worth a hint. A word must be below the threshold, still occur in
    // the final text, and be neither a stop word nor empty once its punctuation is trimmed.
    void hints_data()
    {
        QTest::addColumn<Words>("words");
        QTest::addColumn<QString>("finalText");
        QTest::addColumn<QStringList>("hints");
        QTest::newRow("stop word") << Words {word(QStringLiteral("The"), 0.2f)} << QStringLiteral("The end")
                                   << QStringList();
        // Repeats are found regardless of case and the first spelling wins, so "paris" adds
        // nothing after "Paris" even though its confidence is lower.
        QTest::newRow("once, own case") << Words {word(QStringLiteral("Paris"), 0.2f),
            word(QStringLiteral("paris"), 0.1f)}
                                        << QStringLiteral("Paris and paris") << QStringList {QStringLiteral("Paris")};
        QTest::newRow("edges trimmed") << Words {word(QStringLiteral("(Paris),"), 0.2f)}
                                       << QStringLiteral("in (Paris),") << QStringList {QStringLiteral("Paris")};
        // Trimming the edges leaves nothing of this word, so there is nothing to hint at.
        QTest::newRow("punctuation only")
            << Words {word(QStringLiteral("…!"), 0.2f)} << QStringLiteral("…!") << QStringList();
        // "Pairs" no longer occurs in the final text. A later stage has replaced it, so its low
        // confidence doesn't matter any more.
        QTest::newRow("replaced") << Words {word(QStringLiteral("Pairs"), 0.2f)} << QStringLiteral("Paris")
                                  << QStringList();
        // The search in the final text does not stop at word edges: "Par" counts as present
        // because "Paris" contains it.
        QTest::newRow("inside a longer word") << Words {word(QStringLiteral("Par"), 0.2f)} << QStringLiteral("Paris")
                                              << QStringList {QStringLiteral("Par")};
        // The threshold itself is not low: 0.65 gives no hint, while 0.6499 in the next row does.
        // That row also shows that "Lyon" is found in a text that has "lyon".
        QTest::newRow("at the threshold")
            << Words {word(QStringLiteral("Lyon"), 0.65f)} << QStringLiteral("Lyon") << QStringList();
        QTest::newRow("just below") << Words {word(QStringLiteral("Lyon"), 0.6499f)} << QStringLiteral("lyon")
                                    << QStringList {QStringLiteral("Lyon")};
    }

    void hints()
    {
        QFETCH(Words, words);
        QFETCH(QString, finalText);
        QFETCH(QStringList, hints);
        QCOMPARE(ParakeetTranscriber::survivingLowConfidenceWords(words, finalText), hints);
    }

    // No word is under 0.65 here, so the line names the lowest one, "day" at 0.7, instead of
    // listing low words. The sentence's 0.876 is rounded to 88%.
    void theConfidenceLineNamesTheWeakestWord()
    {
        m_engine->recognizer->result = Recognition {QStringLiteral("good day"), 0.876f,
            Tokens {token(QStringLiteral(" good"), 0.9f, 0.4, 0.6), token(QStringLiteral(" day"), 0.7f, 0.6, 0.9)}};
        LogCapture log;
        m_transcriber->transcribeStages({0.1f}, 16000);
        QVERIFY(log.contains(QStringLiteral("mirvane: 🎚️ sentence confidence 88% — weakest: day 70%")));
    }

    // Holds the download at a gate while two tasks start their first pass. The transcriber must
    // not count as warm during that time, and one download and one load must serve both passes.
    void twoFirstPassesShareOneLoad()
    {
        Gate gate;
        m_engine->downloadGate = &gate;
        auto pass = [this] { return m_transcriber->transcribeStages({0.1f}, 16000); };
        Task<ParakeetTranscriber::Stages> first = Task<ParakeetTranscriber::Stages>::start(*m_tasks, pass);
        Task<ParakeetTranscriber::Stages> second = Task<ParakeetTranscriber::Stages>::start(*m_tasks, pass);
        // The macro polls and goes on as soon as the count is right, so the 60 s is only a limit
        // for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->downloadCalls.load(), 1, 60000);
        QVERIFY(!m_transcriber->isWarm());
        gate.open();
        first.wait();
        second.wait();
        // Checked again after both passes have ended, since a second download could have begun
        // after the gate opened.
        QCOMPARE(m_engine->downloadCalls.load(), 1);
        QCOMPARE(m_engine->loads.size(), 1);
    }

    // A failure must not be remembered. Each call tries afresh and throws on its own, so two
    // failures and one success make three downloads.
    void aFailedLoadIsTriedAgain()
    {
        m_engine->downloadError = QStringLiteral("no model");
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, m_transcriber->transcribeStages({0.1f}, 16000));
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, m_transcriber->warmUpPrimary());
        QVERIFY(!m_transcriber->isWarm());
        m_engine->downloadError.clear();
        m_transcriber->warmUpPrimary();
        QVERIFY(m_transcriber->isWarm());
        QCOMPARE(m_engine->downloadCalls.load(), 3);
    }

    // prewarm() returns before its work is done, and a failed load neither reaches the caller nor
    // stops the booster and the second ear from being prepared.
    void prewarmRunsEveryStageEvenWhenTheLoadFails()
    {
        m_engine->downloadError = QStringLiteral("no model");
        m_transcriber->prewarm();
        // The checks after this wait don't wait themselves. They rely on the second ear being
        // prepared last, after the load and the booster.
        QTRY_COMPARE_WITH_TIMEOUT(m_secondEar->prewarmCalls.load(), 1, 60000);
        QCOMPARE(m_booster->prewarmCalls.load(), 1);
        QVERIFY(!m_transcriber->isWarm());

        m_engine->downloadError.clear();
        m_transcriber->prewarm();
        QTRY_COMPARE_WITH_TIMEOUT(m_secondEar->prewarmCalls.load(), 2, 60000);
        QVERIFY(m_transcriber->isWarm());
        QCOMPARE(m_engine->downloadCalls.load(), 2);
    }

    // The setting is text and replaces the threshold of 0.65. With 0.85, "world" at 0.8 becomes
    // low while "hello" at 0.9 does not, and each word carries the threshold it was judged by.
    void theLowConfidenceThresholdComesFromTheSettings()
    {
        RuntimeSettings settings;
        settings.lowConfidenceThreshold = QStringLiteral("0.85");
        // This transcriber has no booster and no second ear. The one from init() is destroyed by
        // the assignment, and m_booster and m_secondEar no longer point at anything.
        m_transcriber
            = std::make_unique<ParakeetTranscriber>(*m_engine, *m_store, *m_tasks, nullptr, nullptr, settings);
        m_engine->recognizer->result = Recognition {QStringLiteral("hello world"), 0.7f,
            Tokens {token(QStringLiteral(" hello"), 0.9f, 0.5, 0.7), token(QStringLiteral(" world"), 0.8f, 0.8, 1.1)}};
        const ParakeetTranscriber::Stages stages = m_transcriber->transcribeStages(AudioSamples(16000, 0.25f), 16000);
        QCOMPARE(stages.lowConfidenceWords, QStringList({QStringLiteral("world")}));
        QCOMPARE(stages.words.back().lowThreshold, 0.85f);
    }

    // Rows for turning the version setting and the installed models into the model that is loaded.
    // "version" is what the log should name, "model" is what should really run, and the two differ
    // whenever Whisper stands in.
    void theVersionChoosesAModel_data()
    {
        QTest::addColumn<std::optional<QString>>("variable");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("model");
        const QStringList base {QStringLiteral("openai_whisper-base")};
        const QStringList both {QStringLiteral("openai_whisper-small"), QStringLiteral("openai_whisper-base")};
        const QString v2 = QStringLiteral("parakeet-tdt-0.6b-v2");
        const QString v3 = QStringLiteral("parakeet-tdt-0.6b-v3");
        QTest::newRow("absent") << std::optional<QString>() << both << QStringList() << QStringLiteral("v2")
                                << QStringLiteral("openai_whisper-base");
        QTest::newRow("v3") << std::optional<QString>("v3") << both << QStringList() << QStringLiteral("v3")
                            << QStringLiteral("openai_whisper-small");
        // Case is ignored, but the two rows after this show the limits: an unknown version and one
        // with a space in front both fall back to v2.
        QTest::newRow("upper case") << std::optional<QString>("V3") << both << QStringList() << QStringLiteral("v3")
                                    << QStringLiteral("openai_whisper-small");
        QTest::newRow("v4") << std::optional<QString>("v4") << both << QStringList() << QStringLiteral("v2")
                            << QStringLiteral("openai_whisper-base");
        QTest::newRow("padded") << std::optional<QString>(" v3") << both << QStringList() << QStringLiteral("v2")
                                << QStringLiteral("openai_whisper-base");
        // Small is not installed: the largest installed model stands in.
        QTest::newRow("v3 without small") << std::optional<QString>("v3") << base << QStringList()
                                          << QStringLiteral("v3") << QStringLiteral("openai_whisper-base");
        QTest::newRow("v2 with only small")
            << std::optional<QString>() << QStringList {QStringLiteral("openai_whisper-small")} << QStringList()
            << QStringLiteral("v2") << QStringLiteral("openai_whisper-small");
        // Nothing installed: the engine is asked for the model itself (and stands in or fails).
        QTest::newRow("none installed") << std::optional<QString>() << QStringList() << QStringList()
                                        << QStringLiteral("v2") << QStringLiteral("openai_whisper-base");
        // The version's Parakeet model runs when the engine has it, and only that version's.
        QTest::newRow("Parakeet v2 installed")
            << std::optional<QString>() << (QStringList {v2, v3} + base) << QStringList() << QStringLiteral("v2") << v2;
        QTest::newRow("Parakeet v3 installed") << std::optional<QString>("v3") << (QStringList {v2, v3} + base)
                                               << QStringList() << QStringLiteral("v3") << v3;
        QTest::newRow("only the other version's Parakeet installed")
            << std::optional<QString>() << (QStringList {v3} + both) << QStringList() << QStringLiteral("v2")
            << QStringLiteral("openai_whisper-base");
        // A Parakeet model that can't run stands aside for Whisper, and the log says why.
        QTest::newRow("a damaged Parakeet model")
            << std::optional<QString>() << (QStringList {v2} + base) << QStringList {v2} << QStringLiteral("v2")
            << QStringLiteral("openai_whisper-base");
    }

    // Loads the model for one row and checks both what the engine was asked for and what the log
    // says about it.
    void theVersionChoosesAModel()
    {
        QFETCH(std::optional<QString>, variable);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, damaged);
        QFETCH(QString, version);
        QFETCH(QString, model);
        RuntimeSettings settings;
        settings.parakeetVersion = variable;
        m_engine->installed = installed;
        m_engine->missingModels = damaged;
        m_transcriber
            = std::make_unique<ParakeetTranscriber>(*m_engine, *m_store, *m_tasks, nullptr, nullptr, settings);
        LogCapture log;
        m_transcriber->warmUpPrimary();
        // A damaged Parakeet model is asked for first and fails, then the Whisper model is. For
        // the damaged row that makes the v2 model followed by openai_whisper-base.
        QCOMPARE(m_engine->downloads, damaged + QStringList({model}));
        QCOMPARE(m_engine->downloadBases, QStringList(m_engine->downloads.size(), QString()));
        // Only the model that ends up running is loaded. A damaged one fails before it gets that
        // far.
        QCOMPARE(m_engine->loads, QStringList({QStringLiteral("/models/%1|%1|all").arg(model)}));
        QCOMPARE(log.lines().first(), QStringLiteral("mirvane: loading Parakeet %1 model…").arg(version));
        const QString parakeet = ParakeetTranscriber::parakeetModelName(ParakeetTranscriber::modelVersion(variable));
        // The two reasons come from different places: a model that isn't installed is never asked
        // for, while for a damaged one the log repeats the engine's own error.
        const QString reason = damaged.isEmpty()
            ? QStringLiteral("the Parakeet model '%1' is not installed").arg(parakeet)
            : QStringLiteral("no model named “%1”").arg(parakeet);
        QCOMPARE(log.lines().filter(QStringLiteral("runs on Whisper")),
            model == parakeet
                ? QStringList()
                : QStringList {
                    QStringLiteral("mirvane: Parakeet %1 runs on Whisper '%2': %3").arg(version, model, reason)});
        // The extra log line belongs only to a Whisper model that replaces another Whisper model.
        // v3 with only base installed wants small and gets base, so it is logged. With no Whisper
        // installed, the wanted model is asked for itself, so it is not.
        const bool substituted = model != parakeet && !installed.filter(QStringLiteral("whisper")).isEmpty()
            && model != ParakeetTranscriber::modelName(ParakeetTranscriber::modelVersion(variable));
        QCOMPARE(log.lines().filter(QStringLiteral("the largest installed, instead")).size(), substituted ? 1 : 0);
        QCOMPARE(log.lines().last(), QStringLiteral("mirvane: Parakeet model ready."));
    }

    // A Parakeet model that is not here is fetched while Whisper hears, and the dictation after
    // it landed runs on it, live as well.
    void aMissingModelIsFetchedWhileWhisperHears()
    {
        const QString parakeet = ParakeetTranscriber::parakeetModelName(ParakeetTranscriber::Version::v2);
        const QString whisper = QStringLiteral("openai_whisper-base");
        // Clears both the finished folder and the staging folder, so that neither a model nor a
        // partial download from an earlier run can take the place of the fetch.
        const QString folder = ModelCatalog::folderFor(*ModelCatalog::find(parakeet));
        FileTree::remove(folder);
        FileTree::remove(HubDownload::stagingFolder(folder));
        // The repository holds a file the engine doesn't need as well, so that the test can check
        // further down that only the model file is fetched.
        ModelHubTestServer hub;
        hub.addRepository(QStringLiteral("nvidia/parakeet-tdt-0.6b-v2"),
            {{"parakeet-tdt-0.6b-v2.nemo", QByteArray(4000, 'n')}, {"README.md", "a model card"}});
        CurlHttpClient http;
        ModelDownloads downloads(http, *m_tasks, *m_defaults, {hub.baseUrl(), {}, {}});
        // The transcriber refers to the engine, so it has to go before the engine is replaced.
        m_transcriber.reset();
        // The fake answers with the name of the model it runs, so each transcript below tells
        // which model heard the recording.
        m_engine = std::make_unique<FakeSpeechEngine>([](const QString& model, std::span<const float>) {
            return Recognition {model, 0.9f, {}};
        });
        m_engine->installed = QStringList {whisper};
        // The landing is held until the stand-in has heard, so that the engine's list changes
        // while nothing reads it.
        Gate landed;
        // Blocks at the gate when the model lands and only then adds it to the engine's list. The
        // lock is needed because this may run on another thread than the test.
        downloads.addReadyListener([&](const QString& name) {
            landed.pass();
            std::lock_guard lock(m_engine->mutex);
            m_engine->installed.prepend(name);
        });
        // Unlike in the other tests the transcriber is given the downloads, and that is what makes
        // it fetch a missing Parakeet model instead of just settling for Whisper.
        m_transcriber = std::make_unique<ParakeetTranscriber>(
            *m_engine, *m_store, *m_tasks, nullptr, nullptr, RuntimeSettings {}, &downloads);
        const AudioSamples samples(1600, 0.1f);
        {
            LogCapture log;
            QCOMPARE(m_transcriber->transcribe(samples, kSpeechSampleRate), whisper);
            QVERIFY(log.contains(
                QStringLiteral("mirvane: 🎙 heard by '%1': '%2' is not here yet").arg(whisper, parakeet)));
        }
        QCOMPARE(downloads.status().model, parakeet);
        landed.open();
        // No dictation runs during this wait, so the second load must come from the landing
        // itself. The lock guards the list against the thread that does the loading.
        QVERIFY(QTest::qWaitFor([&] {
            std::lock_guard lock(m_engine->mutex);
            return m_engine->loads.size() == 2;
        }));
        QVERIFY(QFile::exists(folder + QStringLiteral("/parakeet-tdt-0.6b-v2.nemo")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/README.md")));
        {
            LogCapture log;
            QCOMPARE(m_transcriber->transcribe(samples, kSpeechSampleRate), parakeet);
            QVERIFY(!log.contains(QStringLiteral("heard by")));
        }
        const std::shared_ptr<RecordingListener> live = m_transcriber->recordingListener().lock();
        QVERIFY(live);
        // The Parakeet model is loaded by now, so this recording takes the live path, and its
        // transcript must name the same model.
        live->recordingBegan();
        live->recordingHeard(samples);
        live->recordingEnded(true);
        QCOMPARE(m_transcriber->transcribe(samples, kSpeechSampleRate), parakeet);
        // Two loads in all for three dictations: each model is loaded once and then kept.
        QCOMPARE(m_engine->loads,
            QStringList(
                {QStringLiteral("/models/%1|%1|all").arg(whisper), QStringLiteral("/models/%1|%1|all").arg(parakeet)}));
        // The transcriber holds a pointer to the local downloads object, so it must be gone before
        // this function returns. The folder goes too, so that later tests don't find the model
        // installed.
        m_transcriber.reset();
        FileTree::remove(folder);
    }

private:
    // Members are destroyed in reverse order, so the transcriber goes before the engine, store and
    // defaults, and the temporary folder goes after everything that keeps a file in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    std::unique_ptr<FakeSpeechEngine> m_engine;
    // Not owned: both belong to the transcriber made in init().
    FakeTranscriptBooster* m_booster = nullptr;
    FakeTranscriptRechecker* m_secondEar = nullptr;
    std::unique_ptr<ParakeetTranscriber> m_transcriber;
    // NOTE: last, so that its tasks end before anything they use.
    std::unique_ptr<TaskScope> m_tasks;
};

// Starts the tests with a core application and no GUI, which is still enough for the event loop
// that the timed waits above keep running.
QTEST_GUILESS_MAIN(TestParakeetTranscriber)
#include "TestParakeetTranscriber.moc"
