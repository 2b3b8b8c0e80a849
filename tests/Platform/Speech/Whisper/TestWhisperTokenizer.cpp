/*
 * Checks how Whisper token ids turn into text and text into ids, and how a vocabulary is read and
 * its special tokens found. The checks run from the single-byte map through UTF-8 decoding to
 * whole token lists, then cover vocabularies built in memory and ones loaded from a temporary
 * folder. They share no state: each builds what it needs from the tiny vocabulary, in which the
 * ids below 256 used here equal the byte they stand for, so expected ids can be written as
 * characters or hex bytes.
 */
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "support/WhisperTinyVocabulary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

// The file is closed, and so flushed, when the local QFile goes out of scope, so a caller can load
// the folder as soon as this returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestWhisperTokenizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Vocabulary files spell each byte as a character, so the map must be reversible for all 256
    // bytes, or some tokens could not be turned back into text.
    void theByteMapIsOneToOneAndKeepsPrintableBytes()
    {
        std::set<char32_t> seen;
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t codePoint = WhisperTokenizer::codePointOfByte(static_cast<unsigned char>(byte));
            // The insert fails on a character already given to an earlier byte, which is what
            // proves the map one-to-one.
            QVERIFY(seen.insert(codePoint).second);
            QCOMPARE(WhisperTokenizer::byteOfCodePoint(codePoint), std::optional<unsigned char>(byte));
        }
        QCOMPARE(WhisperTokenizer::codePointOfByte('a'), U'a');
        QCOMPARE(WhisperTokenizer::codePointOfByte(0xE9), U'é');
        // The 68 others count up from U+0100 in byte order.
        QCOMPARE(WhisperTokenizer::codePointOfByte(0x00), char32_t(0x100));
        QCOMPARE(WhisperTokenizer::codePointOfByte('\n'), U'Ċ');
        QCOMPARE(WhisperTokenizer::codePointOfByte(' '), U'Ġ');
        // Bytes 0x00 to 0x20 take 33 places and 0x7F to 0xA0 take 34, so 0xAD is the last, at
        // 0x100 + 67 = 0x143. The next character, 0x144, therefore belongs to no byte.
        QCOMPARE(WhisperTokenizer::codePointOfByte(0xAD), char32_t(0x143));
        QCOMPARE(WhisperTokenizer::byteOfCodePoint(0x144), std::nullopt);
    }

    // The number of replacement characters matters as well as their place. A cut-off but so far
    // valid sequence such as E2 99 gives one for both bytes, while in E0 80 80 and ED A0 80 the
    // second byte can't follow the first, so each of the three bytes gives its own.
    void utf8IsDecodedWithReplacement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("holdPartialEnd");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii and two-byte") << QByteArray("caf\xc3\xa9") << false << QStringLiteral("café");
        QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x8e\xb5!") << false << QStringLiteral("🎵!");
        // Holding back suits text that arrives in parts: the missing third byte may still come. It
        // applies to the end alone, as the row with a broken sequence before "z" shows.
        QTest::newRow("split character held back") << QByteArray("ok \xe2\x99") << true << QStringLiteral("ok ");
        QTest::newRow("split character at the end replaced")
            << QByteArray("ok \xe2\x99") << false << QStringLiteral("ok \uFFFD");
        QTest::newRow("broken sequence inside replaced even when holding")
            << QByteArray("a\xe2\x99z") << true << QStringLiteral("a\uFFFDz");
        QTest::newRow("stray continuation byte") << QByteArray("\x80x") << false << QStringLiteral("\uFFFDx");
        QTest::newRow("overlong form") << QByteArray("\xe0\x80\x80") << false << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("surrogate half") << QByteArray("\xed\xa0\x80") << false << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    }

    void utf8IsDecodedWithReplacement()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, holdPartialEnd);
        QFETCH(QString, text);
        QCOMPARE(WhisperTokenizer::decodeUtf8(bytes.toStdString(), holdPartialEnd), text);
    }

    // The bytes of neighbouring tokens must be joined before UTF-8 decoding. Decoded one by one,
    // 0xC3 and 0xA9 would each become a replacement character instead of é. Here 256 is " h" and
    // 259 is "lo".
    void tokensDecodeToTextWithoutSpecials()
    {
        const auto tokenizer = WhisperTinyVocabulary::tokenizer();
        const WhisperSpecialTokens& specials = tokenizer->vocabulary().specials();
        // " héllo" with the é split over two byte tokens, around a timestamp and the end of text.
        const std::vector<int> tokens {WhisperTinyVocabulary::timestamp(0), 256, 0xC3, 0xA9, 'l', 259,
            WhisperTinyVocabulary::timestamp(40), specials.endOfText};
        QCOMPARE(tokenizer->text(tokens), QStringLiteral(" héllo"));
    }

    void promptsEncodeWithTheMerges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("tokens");
        QTest::newRow("merged words") << QStringLiteral(" hello world") << QList<int> {260, 265};
        // Without the leading space the single token for " hello" can't apply, so the merges stop
        // at "h", "el" and "lo".
        QTest::newRow("no leading space") << QStringLiteral("hello") << QList<int> {'h', 257, 259};
        QTest::newRow("contraction and digits")
            << QStringLiteral("it's 42") << QList<int> {'i', 't', '\'', 's', ' ', '4', '2'};
        QTest::newRow("non-ASCII as bytes") << QStringLiteral(" é") << QList<int> {' ', 0xC3, 0xA9};
        QTest::newRow("trailing spaces apart") << QStringLiteral("a  ") << QList<int> {'a', ' ', ' '};
    }

    void promptsEncodeWithTheMerges()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, tokens);
        const auto tokenizer = WhisperTinyVocabulary::tokenizer();
        const std::vector<int> encoded = tokenizer->encode(text);
        QCOMPARE(QList<int>(encoded.begin(), encoded.end()), tokens);
        // Decoding the ids must give the input back exactly, spaces included.
        QCOMPARE(tokenizer->text(encoded), text);
    }

    void theVocabularyNamesItsSteeringTokens()
    {
        const auto vocabulary = WhisperTinyVocabulary::vocabulary();
        const WhisperSpecialTokens& specials = vocabulary->specials();
        QCOMPARE(specials.endOfText, 267);
        QCOMPARE(specials.startOfTranscript, 268);
        QCOMPARE(specials.english, 269);
        QCOMPARE(specials.noTimestamps, 273);
        QCOMPARE(specials.timestampBegin, WhisperTinyVocabulary::timestamp(0));
        QVERIFY(vocabulary->isMultilingual());
        QCOMPARE(vocabulary->languageToken(QStringLiteral("en")), std::optional<int>(269));
        QCOMPARE(vocabulary->languageToken(QStringLiteral("de")), std::nullopt);

        std::vector<QString> english = WhisperTinyVocabulary::tokens();
        // Removing entry 266, just before the end of text, moves every later id down by one, so
        // the no-speech token goes from 272 to 271. The shortened list also no longer counts as
        // multilingual.
        english.erase(english.begin() + 266);
        // Old English-only vocabularies call the no-speech token <|nocaptions|>.
        std::replace(english.begin(), english.end(), QStringLiteral("<|nospeech|>"), QStringLiteral("<|nocaptions|>"));
        const WhisperVocabulary englishOnly(english);
        QVERIFY(!englishOnly.isMultilingual());
        QCOMPARE(englishOnly.specials().noSpeech, 271);

        std::vector<QString> lacking = WhisperTinyVocabulary::tokens();
        std::erase(lacking, QStringLiteral("<|notimestamps|>"));
        // The braces are needed: with parentheses the statement would declare a new variable
        // called lacking and never pass the list to the constructor.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, WhisperVocabulary {lacking});
    }

    void vocabularyFilesLoad_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("json") << QStringLiteral("vocabulary.json") << QByteArray();
        QTest::newRow("text") << QStringLiteral("vocabulary.txt") << QByteArray("\n");
        // Every line ends in CR LF: the CR is part of the line break.
        QTest::newRow("text with CR LF") << QStringLiteral("vocabulary.txt") << QByteArray("\r\n");
    }

    void vocabularyFilesLoad()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, lineEnd);
        QTemporaryDir folder;
        const std::vector<QString> tokens = WhisperTinyVocabulary::tokens();
        QByteArray bytes;
        // An empty line end marks the JSON row, where the token's index in the array is its id. In
        // the text rows the line number is the id.
        if (lineEnd.isEmpty()) {
            QJsonArray array;
            for (const QString& token : tokens)
                array.append(token);
            bytes = QJsonDocument(array).toJson();
        } else {
            for (const QString& token : tokens)
                bytes += token.toUtf8() + lineEnd;
        }
        writeFile(folder.filePath(fileName), bytes);
        const WhisperVocabulary vocabulary = WhisperVocabulary::load(folder.path());
        // An equal size shows that the line break after the last token adds no empty entry.
        // Comparing token 260 would expose a CR left on its end.
        QCOMPARE(vocabulary.size(), int(tokens.size()));
        QCOMPARE(vocabulary.token(260), tokens[260]);
        QCOMPARE(vocabulary.specials().timestampBegin, WhisperTinyVocabulary::timestamp(0));
        QVERIFY(vocabulary.isMultilingual());
    }

    // A lone CR may be part of a token, so it is kept when other lines lack one. Here "<|en|>"
    // keeps its CR and no longer matches the name looked up, so loading throws.
    void aTextVocabularyKeepsCarriageReturnsUnlessEveryLineHasOne()
    {
        QTemporaryDir folder;
        QByteArray bytes;
        for (const QString& token : WhisperTinyVocabulary::tokens())
            bytes += token.toUtf8() + (token == QStringLiteral("<|en|>") ? "\r\n" : "\n");
        writeFile(folder.filePath(QStringLiteral("vocabulary.txt")), bytes);
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, WhisperVocabulary::load(folder.path()));
    }

    // The empty folder has to be tried before the file is written. The second case is valid JSON,
    // but an object rather than an array.
    void aFolderWithoutVocabularyIsRefused()
    {
        QTemporaryDir folder;
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, WhisperVocabulary::load(folder.path()));
        writeFile(folder.filePath(QStringLiteral("vocabulary.json")), "{\"not\": \"a list\"}");
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, WhisperVocabulary::load(folder.path()));
    }
};

QTEST_GUILESS_MAIN(TestWhisperTokenizer)
#include "TestWhisperTokenizer.moc"
