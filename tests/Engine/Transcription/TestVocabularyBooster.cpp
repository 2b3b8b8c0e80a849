/*
 * Checks how custom words correct a finished transcript: loading the acoustic model on demand,
 * turning stored words into terms, spotting and scoring them against the audio, and putting the
 * winners into the text. A short script supplies the transcript, its token times and its word
 * confidences, and the booster gets them with two seconds of silence, since fakes decide what is
 * heard. Most tests follow one path: add a word to the store, set the fake's scores or spots, call
 * warmUpFully(), then boost. Without that warm-up a boost returns the raw text. Whatever fails on
 * the way, the transcript must come back unchanged.
 */
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Fakes/FakeCtcAcousticModel.h"
#include "Fakes/FakeTermAcoustics.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestFixtures.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Three views of one utterance that boost() takes together. They have to agree word for word,
// which is why heard() makes all of them from the same script.
struct Heard
{
    QString transcript;
    std::vector<TokenTiming> tokens;
    std::vector<ConfidenceWord> words;
};

// "open near:0.3 vain:0.3 now": words 0.3 s apart from 0.4 s on, with their confidences
// (0.9 when not given).
Heard heard(const QString& script)
{
    // One token a word. "open near:0.3 vain:0.3 now" gives open 0.4 to 0.7, near 0.7 to 1.0, vain
    // 1.0 to 1.3 and now 1.3 to 1.6 s. Tests that set spots or spoken scripts rely on these times.
    Heard result;
    QStringList plain;
    double at = 0.4;
    for (const QString& item : script.split(QLatin1Char(' '))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const float confidence = parts.size() > 1 ? parts[1].toFloat() : 0.9f;
        result.tokens.push_back(TokenTiming {QLatin1Char(' ') + parts[0], 1, at, at + 0.3, confidence});
        plain.append(parts[0]);
        at += 0.3;
    }
    result.transcript = plain.join(QLatin1Char(' '));
    result.words = ParakeetTranscriber::confidenceWords(result.tokens);
    return result;
}

// Two seconds at 16,000 samples a second. Scripts have to end before that: spoken() does not check
// that a frame lies inside the recording.
const AudioSamples kSamples(32000, 0.0f);

// What a CTC network of `pieces` hears in "open@0.4 Mirvane@0.7 now@1.3" over kSamples: each
// word's pieces spread over its time (up to the next word's start, the last 0.3 s long), one sure
// frame each, the blank elsewhere.
CtcLogProbs spoken(const SentencePieceTokenizer& pieces, const QString& script)
{
    constexpr double kFrameSeconds = 0.08;
    const float sure = std::log(0.9f);
    // The 0.1 left over is shared by the other columns. There are vocabularySize() + 1 columns
    // with the blank, so vocabularySize() of them are unsure and each frame's probabilities add up
    // to 1.
    const float unsure = std::log(0.1f / float(pieces.vocabularySize()));
    CtcLogProbs logProbs;
    // 32000 / 16000 / 0.08 gives 25 frames.
    logProbs.frameCount = int(std::ceil(double(kSamples.size()) / 16000 / kFrameSeconds));
    logProbs.columnCount = pieces.vocabularySize() + 1;
    logProbs.frameDuration = kFrameSeconds;
    std::vector<int> heard(size_t(logProbs.frameCount), logProbs.blankId());
    const QStringList words = script.split(QLatin1Char(' '));
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QStringList parts = words[w].split(QLatin1Char('@'));
        const double start = parts[1].toDouble();
        const double end = w + 1 < words.size() ? words[w + 1].split(QLatin1Char('@'))[1].toDouble() : start + 0.3;
        const std::vector<int> ids = pieces.encode(parts[0], true);
        // Each piece sits in the middle of its equal share of the word. Two pieces over 0.7 to 1.3
        // s fall at 0.85 and 1.15 s, so in frames 10 and 14. Pieces closer together than a frame
        // would overwrite one another, so a word needs enough time for its pieces.
        for (size_t i = 0; i < ids.size(); ++i)
            heard[size_t((start + (double(i) + 0.5) * (end - start) / double(ids.size())) / kFrameSeconds)] = ids[i];
    }
    // The values go frame by frame, all columns of a frame side by side.
    for (const int column : heard) {
        for (int c = 0; c < logProbs.columnCount; ++c)
            logProbs.values.push_back(c == column ? sure : unsure);
    }
    return logProbs;
}

} // namespace

class TestVocabularyBooster : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again for each data row, so no row sees
    // another's words, defaults or load count. The order follows the references: the store uses
    // the defaults, the booster uses the store and the task scope.
    void init()
    {
        // The previous test's tasks end before what they use is replaced.
        m_tasks = std::make_unique<TaskScope>();
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        // Start without the seeded word.
        m_defaults->setInteger(QStringLiteral("mirvane.customWords.seedVersion"), 1);
        m_store = std::make_unique<CustomVocabularyStore>(*m_defaults);
        m_acoustics = std::make_shared<FakeTermAcoustics>();
        m_loads = 0;
        m_loadError.clear();
        // The loader counts the attempt before it waits or fails, so m_loads includes loads still
        // held at the gate and those that throw. It reads the members at the time of the load,
        // which lets a test set the error or the gate after init().
        m_booster = std::make_unique<VocabularyBooster>(*m_store, *m_tasks, [this]() -> std::shared_ptr<TermAcoustics> {
            ++m_loads;
            if (m_loadGate)
                m_loadGate->pass();
            if (!m_loadError.isEmpty())
                throw SpeechEngineError(m_loadError);
            return m_acoustics;
        });
        // A gate is a local of the test that set it, so the pointer must not outlive that test.
        m_loadGate = nullptr;
    }

    // Neither prewarm(), boost() nor warmUpFully() may call the loader while there is no custom
    // word.
    void emptyStoreLeavesTheTranscriptAndLoadsNothing()
    {
        const Heard h = heard(QStringLiteral("open near:0.3 vain:0.3 now"));
        m_booster->prewarm();
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        m_booster->warmUpFully();
        QCOMPARE(m_loads.load(), 0);
    }

    void boostsBeforeTheModelIsReadyStartOneLoad()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        // The gate opens only after both boosts have returned, so a boost that waited for the
        // model would hang here. warmUpFully() then joins the load already running instead of
        // starting a second. It also keeps `gate` alive until the load is through with it.
        Gate gate;
        m_loadGate = &gate;
        const Heard h = heard(QStringLiteral("open near:0.3 vain:0.3 now"));
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        gate.open();
        m_booster->warmUpFully();
        QCOMPARE(m_loads.load(), 1);
    }

    // warmUpFully() logs a loader's exception rather than passing it on, and the failure is not
    // remembered: the next call runs the loader again, hence two loads.
    void aFailedLoadIsLoggedAndTriedAgain()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_loadError = QStringLiteral("disk full");
        LogCapture log;
        m_booster->warmUpFully();
        QVERIFY(log.contains(QStringLiteral("mirvane: ✗ custom-words CTC model load failed (disk full).")));
        m_loadError.clear();
        m_booster->warmUpFully();
        QCOMPARE(m_loads.load(), 2);
        QVERIFY(log.contains(QStringLiteral("mirvane: custom-words CTC model ready.")));
    }

    // In the expected column "-" stands for no term at all, while an empty list means a term
    // without aliases. The spaceless form is added only if no alias equals it when letter case is
    // ignored: "newyork" already covers "NewYork".
    void termsFromCustomWords_data()
    {
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one word gets no extra alias") << "Mirvane" << QStringList {} << QStringList {};
        QTest::newRow("multi-word spelling gets its spaceless form")
            << "  New York " << QStringList {QStringLiteral("new yawk")}
            << QStringList {QStringLiteral("new yawk"), QStringLiteral("NewYork")};
        QTest::newRow("an alias already spaceless in another case")
            << "New York" << QStringList {QStringLiteral("newyork")} << QStringList {QStringLiteral("newyork")};
        QTest::newRow("blank spelling gives no term") << " \n" << QStringList {} << QStringList {QStringLiteral("-")};
        QTest::newRow("a word without pronunciation gives no term")
            << "Xq" << QStringList {} << QStringList {QStringLiteral("-")};
    }

    void termsFromCustomWords()
    {
        QFETCH(QString, canonical);
        QFETCH(QStringList, aliases);
        QFETCH(QStringList, expected);
        m_acoustics->unpronounceable = {QStringLiteral("Xq")};
        const QList<VocabularyTerm> terms
            = VocabularyBooster::terms({CustomWord::make(canonical, aliases)}, BoosterAcoustics(m_acoustics));
        if (expected == QStringList {QStringLiteral("-")}) {
            QVERIFY(terms.isEmpty());
            return;
        }
        QCOMPARE(terms.size(), 1);
        QCOMPARE(terms[0].text, canonical.trimmed());
        // A term with no alias list and one with an empty list count as the same here.
        QCOMPARE(terms[0].aliases.value_or(QStringList {}), expected);
        // The ids come from the trimmed spelling, encoded with word boundaries, so the blanks
        // around "  New York " leave no trace in them.
        QCOMPARE(terms[0].tokenIds, m_acoustics->encode(canonical.trimmed(), true));
    }

    void theVocabularyIsRebuiltOnlyWhenTheStoreChanges()
    {
        const CustomWord word = CustomWord::make(QStringLiteral("Mirvane"));
        m_store->add(word);
        m_booster->warmUpFully();
        const Heard h = heard(QStringLiteral("open now"));
        m_booster->boost(h.transcript, h.tokens, kSamples, h.words);
        m_booster->boost(h.transcript, h.tokens, kSamples, h.words);
        // addedTerms grows when the vocabulary is built, so one entry after two boosts means the
        // second used the first one's vocabulary.
        QCOMPARE(m_acoustics->addedTerms, QStringList {QStringLiteral("Mirvane")});
        // An update that changes nothing still counts.
        m_store->update(word);
        // The third boost adds the term again after the update. Spotting is not cached in this
        // way: it runs once for each of the three boosts.
        m_booster->boost(h.transcript, h.tokens, kSamples, h.words);
        QCOMPARE(m_acoustics->addedTerms.size(), 2);
        QCOMPARE(m_acoustics->spotCalls.size(), 3);
    }

    // The store is not empty here, yet its blank word yields no term. The boost then has to stop
    // before it spots anything.
    void noUsableTermLeavesEveryTranscript()
    {
        m_store->add(CustomWord::make(QStringLiteral("  ")));
        m_booster->warmUpFully();
        const Heard h = heard(QStringLiteral("open near:0.3 vain:0.3 now"));
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        QVERIFY(m_acoustics->spotCalls.isEmpty());
    }

    // The fake gives the term termScore and other texts originalScore; both are log scores, so the
    // higher one fits better. Over the rows the term is 3 ahead, 4 behind, level and 30 behind.
    // The scores alone do not settle it: the row 4 behind is replaced and the level one is not.
    void misheardCustomWords_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<float>("originalScore");
        QTest::addColumn<float>("termScore");
        QTest::addColumn<QString>("expected");

        // Sounds alike, unsure words, the term fits the audio better.
        QTest::newRow("acoustic rescue of a split word")
            << "open near:0.3 vane:0.3 now"
            << "Mirvane" << QStringList {} << -30.0f << -27.0f << "open Mirvane now";
        // These words carry the default confidence of 0.9 and the term scores 4 lower, so only the
        // alias match can bring about the replacement.
        QTest::newRow("an alias wins whatever the scores")
            << "open mir vain now"
            << "Mirvane" << QStringList {QStringLiteral("mir vain")} << -20.0f << -24.0f << "open Mirvane now";
        // The rescorer proposes it (its bias outweighs the loss) but the rules reject it.
        QTest::newRow("a confident word that only looks alike stays")
            << "ask john today"
            << "Jon" << QStringList {} << -30.0f << -30.0f << "ask john today";
        // The spelling and the low confidences are those of the first row; only the scores differ,
        // and a gap of 30 is more than the term's bias makes up for.
        QTest::newRow("a term that fits far worse is not even proposed")
            << "open near:0.3 vane:0.3 now"
            << "Mirvane" << QStringList {} << -10.0f << -40.0f << "open near vane now";
    }

    void misheardCustomWords()
    {
        QFETCH(QString, script);
        QFETCH(QString, term);
        QFETCH(QStringList, aliases);
        QFETCH(float, originalScore);
        QFETCH(float, termScore);
        QFETCH(QString, expected);
        m_store->add(CustomWord::make(term, aliases));
        m_acoustics->defaultScore = originalScore;
        m_acoustics->scores.insert(term, termScore);
        m_booster->warmUpFully();
        const Heard h = heard(script);
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), expected);
    }

    // "guess what" is not spelled like "Dashwood", so only the spot can make it a candidate. The
    // spot runs from 0.75 to 1.25 s, over guess (0.7 to 1.0) and what (1.0 to 1.3). The log gives
    // lengths instead of the words: 10 characters for "guess what", 8 for "Dashwood".
    void spottedTermsMakeCandidatesOfUnlikeSpellings()
    {
        m_store->add(CustomWord::make(QStringLiteral("Dashwood")));
        m_acoustics->spots = {KeyphraseSpot {QStringLiteral("Dashwood"), 0.75, 1.25}};
        m_booster->warmUpFully();
        const Heard h = heard(QStringLiteral("mister guess:0.2 what:0.2 had"));
        LogCapture log;
        m_booster->boost(h.transcript, h.tokens, kSamples, h.words);
        QVERIFY(m_acoustics->aligned.contains(QStringLiteral("guess what")));
        QVERIFY(log.contains(QStringLiteral("mirvane: custom-words (10 chars) → (8 chars)")));
    }

    // Each term once, in the order first heard; the fake spots only at the finish.
    void aListeningTellsTheTermsItHeard()
    {
        m_store->add(CustomWord::make(QStringLiteral("Dashwood")));
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        // Dashwood is spotted twice, before and after Mirvane, which tests both the order and the
        // dropping of repeats.
        m_acoustics->spots = {KeyphraseSpot {QStringLiteral("Dashwood"), 0.75, 1.25},
            KeyphraseSpot {QStringLiteral("Mirvane"), 1.5, 1.9}, KeyphraseSpot {QStringLiteral("Dashwood"), 2.0, 2.5}};
        m_booster->warmUpFully();
        const std::unique_ptr<TranscriptBooster::Listening> listening = m_booster->listen();
        QVERIFY(listening);
        listening->feed(kSamples);
        QCOMPARE(listening->heardTerms(), QStringList());
        listening->finish();
        QCOMPARE(listening->heardTerms(), (QStringList {QStringLiteral("Dashwood"), QStringLiteral("Mirvane")}));
    }

    void alignmentsMadeWhileListeningAreNotMadeAgain_data()
    {
        QTest::addColumn<double>("heardSeconds");
        QTest::addColumn<bool>("allAhead");
        QTest::newRow("every span's audio there") << 2.0 << true;
        // The last "vane" ends at 1.6 s, its spans 0.1 s after; the first ends at 0.7 s.
        QTest::newRow("the last word's audio still to come") << 1.65 << false;
    }

    // Alignments done during the recording must save work without changing the result. A plain
    // boost gives the text and the number of alignments to expect, then the same words go through
    // a listening.
    void alignmentsMadeWhileListeningAreNotMadeAgain()
    {
        QFETCH(double, heardSeconds);
        QFETCH(bool, allAhead);
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_acoustics->scores.insert(QStringLiteral("Mirvane"), -10.0f);
        m_booster->warmUpFully();
        const Heard h = heard(QStringLiteral("vane open near:0.3 vane:0.3"));
        // This run is the yardstick. Its alignments are cleared afterwards so that the counts
        // below belong to the listening alone.
        const QString plain = m_booster->boost(h.transcript, h.tokens, kSamples, h.words);
        const qsizetype plainAlignments = m_acoustics->aligned.size();
        QVERIFY(plainAlignments > 0);
        m_acoustics->aligned.clear();

        std::unique_ptr<TranscriptBooster::Listening> listening = m_booster->listen();
        QVERIFY(listening);
        const auto heardSamples = size_t(heardSeconds * 16000);
        // With 1.65 s fed, the spans of the first "vane" can be aligned, as they need audio up to
        // 0.8 s. Those of the last need it up to 1.7 s and have to wait for boostHeard().
        listening->feed(std::span(kSamples).first(heardSamples));
        listening->heardWords(h.tokens, h.tokens.size());
        const qsizetype ahead = m_acoustics->aligned.size();
        listening->feed(std::span(kSamples).subspan(heardSamples));
        listening->finish();
        QCOMPARE(m_booster->boostHeard(h.transcript, h.tokens, kSamples, h.words, *listening), plain);
        // What boostHeard() still had to align. Together with those made ahead it must equal the
        // plain count: more would mean work done twice, fewer a span left out.
        const qsizetype after = m_acoustics->aligned.size() - ahead;
        QVERIFY(ahead > 0);
        QCOMPARE(after == 0, allAhead);
        QCOMPARE(ahead + after, plainAlignments);
    }

    // An exception from the spotter stops at boost(), which logs it and hands back the text it was
    // given.
    void aFailingPassGivesTheTranscript()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_acoustics->spotError = QStringLiteral("engine broke");
        m_booster->warmUpFully();
        const Heard h = heard(QStringLiteral("open near:0.3 vain:0.3 now"));
        LogCapture log;
        QCOMPARE(m_booster->boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        QVERIFY(log.contains(QStringLiteral("mirvane: ✗ custom-words boost failed (engine broke) — using raw text.")));
    }

    // The first pass is held inside the spotter while the second is started. If passes could
    // overlap, the fake would see two spots running at once.
    void passesRunOneAfterAnother()
    {
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        m_booster->warmUpFully();
        Gate hold;
        Gate entered;
        m_acoustics->spotGate = &hold;
        m_acoustics->spotEntered = &entered;
        const Heard h = heard(QStringLiteral("open near:0.3 vain:0.3 now"));
        Task<QString> first = Task<QString>::start(
            *m_tasks, [&] { return m_booster->boost(h.transcript, h.tokens, kSamples, h.words); });
        // Waits until the first pass is in the spotter; without this the second task might be the
        // one to get there first.
        entered.pass();
        Task<QString> second = Task<QString>::start(
            *m_tasks, [&] { return m_booster->boost(h.transcript, h.tokens, kSamples, h.words); });
        hold.open();
        // Both waits come before the end of the test because the tasks use `h` and the gates,
        // which are locals, by reference.
        first.wait();
        second.wait();
        QCOMPARE(m_acoustics->spotCalls.size(), 2);
        QCOMPARE(m_acoustics->maximumSpotsRunning.load(), 1);
    }

    // The CTC network scores the transcript's words and the custom word over the frames they
    // were said in: what it heard decides.
    void theCtcNetworkDecides_data()
    {
        QTest::addColumn<QString>("spokenScript");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the name it heard is put in") << "open@0.4 Mirvane@0.7 now@1.3"
                                                     << "open Mirvane now";
        QTest::newRow("the words it heard are kept") << "open@0.4 mir@0.7 vain@1.0 now@1.3"
                                                     << "open mir vain now";
    }

    // Here the real keyword spotter and tokenizer run over made-up network output. The
    // transcript's "mir vain" lies at 0.7 to 1.3 s, the same stretch in which the script says
    // either "Mirvane" or "mir vain", so both readings are scored over the same frames.
    void theCtcNetworkDecides()
    {
        QFETCH(QString, spokenScript);
        QFETCH(QString, expected);
        const std::shared_ptr<SentencePieceTokenizer> pieces
            = SentencePieceTokenizer::load(TestFixtures::path(QStringLiteral("ctc/tiny-tokenizer.model")));
        const auto model = std::make_shared<FakeCtcAcousticModel>(pieces->vocabularySize());
        model->heard = spoken(*pieces, spokenScript);
        // The loader holds `pieces` and `model` by reference. They are declared before the
        // booster, so they outlive it.
        VocabularyBooster booster(*m_store, *m_tasks, [&] {
            return BoosterAcoustics(pieces, std::make_shared<CtcKeywordSpotter>(model, pieces->vocabularySize()));
        });
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        booster.warmUpFully();
        const Heard h = heard(QStringLiteral("open mir:0.3 vain:0.3 now"));
        QCOMPARE(booster.boost(h.transcript, h.tokens, kSamples, h.words), expected);
        // One run of the network over all the samples serves both the spotting and the scoring.
        QCOMPARE(model->passes.load(), 1);
        QCOMPARE(model->heardSamples.load(), kSamples.size());
        // It hears the whole recording at once, after it.
        QVERIFY(!booster.listen());
    }

    void aCtcNetworkThatHearsNothingLeavesTheTranscript()
    {
        const std::shared_ptr<SentencePieceTokenizer> pieces
            = SentencePieceTokenizer::load(TestFixtures::path(QStringLiteral("ctc/tiny-tokenizer.model")));
        const auto model = std::make_shared<FakeCtcAcousticModel>(pieces->vocabularySize());
        // Only the column count is set and no values are added, so the spotter gets output of the
        // right width with nothing heard in it.
        model->heard.columnCount = pieces->vocabularySize() + 1;
        VocabularyBooster booster(*m_store, *m_tasks, [&] {
            return BoosterAcoustics(pieces, std::make_shared<CtcKeywordSpotter>(model, pieces->vocabularySize()));
        });
        m_store->add(CustomWord::make(QStringLiteral("Mirvane")));
        booster.warmUpFully();
        const Heard h = heard(QStringLiteral("open mir:0.3 vain:0.3 now"));
        QCOMPARE(booster.boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        // The booster keeps the model it loaded, so the error set here meets the very next boost.
        // The text comes back as before, but this time with a log line.
        model->error = QStringLiteral("network broke");
        LogCapture log;
        QCOMPARE(booster.boost(h.transcript, h.tokens, kSamples, h.words), h.transcript);
        QVERIFY(log.contains(QStringLiteral("mirvane: ✗ custom-words boost failed (network broke) — using raw text.")));
    }

    // Each span is to be replaced by "Term". An occurrence is found by exact, case-sensitive text,
    // and a span that occurs more than once is left alone, since a result carries no position. In
    // the last row "vain now" overlaps "mir vain", which was replaced first. An empty `logged`
    // means that the log is not checked.
    void applyingResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("spans");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");

        QTest::newRow("one occurrence") << "open mir vain now" << QStringList {QStringLiteral("mir vain")}
                                        << "open Term now" << QString();
        QTest::newRow("two occurrences are skipped")
            << "vain and vain" << QStringList {QStringLiteral("vain")} << "vain and vain"
            << "mirvane: custom-words skipped (4 chars) → (4 chars) (2 occurrences — no way to tell which one the "
               "rescorer meant).";
        QTest::newRow("letter case counts")
            << "Vain and vain" << QStringList {QStringLiteral("vain")} << "Vain and Term" << QString();
        QTest::newRow("a span an earlier result took is left")
            << "open mir vain now" << QStringList {QStringLiteral("mir vain"), QStringLiteral("vain now")}
            << "open Term now" << QString();
    }

    void applyingResults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, spans);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        std::vector<RescoringResult> results;
        // Both scores are 0 and the replace flag is set, so applying() has to go by the flag and
        // not compare the scores again.
        for (const QString& span : spans)
            results.push_back(RescoringResult {RescoringProposal {span, 0, QStringLiteral("Term"), 0}, true, {}});
        LogCapture log;
        QCOMPARE(VocabularyBooster::applying(results, text), expected);
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
    }

private:
    // Members are destroyed in reverse order, so the booster goes before the store, the store
    // before the defaults and the defaults before the folder holding their file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<CustomVocabularyStore> m_store;
    std::shared_ptr<FakeTermAcoustics> m_acoustics;
    std::unique_ptr<VocabularyBooster> m_booster;
    // Atomic because the loader can run in a task while the test goes on.
    std::atomic<int> m_loads = 0;
    QString m_loadError;
    // Not owned. While it is null a load runs straight through.
    Gate* m_loadGate = nullptr;
    // NOTE: last, so that its tasks end before anything they use.
    std::unique_ptr<TaskScope> m_tasks;
};

QTEST_GUILESS_MAIN(TestVocabularyBooster)
#include "TestVocabularyBooster.moc"
