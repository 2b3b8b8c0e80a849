/*
 * Checks the SentencePiece tokenizer against a 64-piece model: text to ids with and without lone
 * boundary pieces, ids back to piece text, and the refusal of input that holds no model. One
 * tokenizer is loaded before the other tests and shared by them, and encodes() runs once for each
 * row of encodes_data().
 */
#include "Platform/Speech/Ctc/SentencePieceTokenizer.h"
#include "Platform/Speech/SpeechEngine.h"
#include "support/TestFixtures.h"

#include <QTest>

// tests/fixtures/ctc/tiny-tokenizer.model, made by make-tiny-tokenizer.sh: 64 pieces, trained on
// text without a capital O.
class TestSentencePieceTokenizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_tokenizer = SentencePieceTokenizer::load(TestFixtures::path(QStringLiteral("ctc/tiny-tokenizer.model")));
    }

    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("withBoundaries");
        // Leaving out boundaries removes only pieces that are nothing but the mark: "Open" falls
        // from 3 pieces to 2, while the first row keeps all 5.
        QTest::addColumn<int>("withoutBoundaries");

        QTest::newRow("every word's first piece carries the boundary")
            << "open mir vain now" << QStringList {"▁open", "▁m", "ir", "▁vain", "▁now"} << 5;
        QTest::newRow("a word spelled with pieces of other words")
            << "Mirvane" << QStringList {"▁M", "irv", "ane"} << 3;
        // The unknown O leaves the boundary a piece of its own.
        QTest::newRow("a lone boundary piece") << "Open" << QStringList {"▁", "<unk>", "pen"} << 2;
        QTest::newRow("nothing") << "" << QStringList {} << 0;
    }

    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, withBoundaries);
        QFETCH(int, withoutBoundaries);
        QStringList pieces;
        for (const int id : m_tokenizer->encode(text, true))
            pieces.append(m_tokenizer->piece(id));
        QCOMPARE(pieces, withBoundaries);
        const std::vector<int> without = m_tokenizer->encode(text, false);
        QCOMPARE(int(without.size()), withoutBoundaries);
        // The count alone would not show which piece was left out.
        for (const int id : without)
            QVERIFY(m_tokenizer->piece(id) != QStringLiteral("▁"));
    }

    void piecesAreTheModelsOwn()
    {
        QCOMPARE(m_tokenizer->vocabularySize(), 64);
        QCOMPARE(m_tokenizer->piece(0), QStringLiteral("<unk>"));
        // Ids run from 0 to 63, so 64 is the first one past the end; an id outside the range gives
        // an empty string.
        QCOMPARE(m_tokenizer->piece(64), QString());
        QCOMPARE(m_tokenizer->piece(-1), QString());
    }

    void notAModelIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, SentencePieceTokenizer::fromModel(QByteArray("not a model")));
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, SentencePieceTokenizer::load(QStringLiteral("/nonexistent/x.model")));
    }

private:
    std::shared_ptr<SentencePieceTokenizer> m_tokenizer;
};

// Q_OBJECT is used in a .cpp here, so the moc output is included below, after the class it
// describes.
QTEST_GUILESS_MAIN(TestSentencePieceTokenizer)
#include "TestSentencePieceTokenizer.moc"
