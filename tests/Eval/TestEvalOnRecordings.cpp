/*
 * Starts the built program as a child process and reads its printed tables back, so argument
 * handling, models and scoring are tested together. The case folder is made once, before the first
 * test, and both tests only read it. Since real recognition is not exact, the checks look at the
 * shape of the table and at upper limits for the error rates, not at exact texts.
 */
#include "support/SpeechRecordings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Finished
{
    // Stays -1, with no lines, when the program could not be started or crashed, so such a run
    // cannot pass for a success.
    int status = -1;
    QStringList lines;
};

Finished runMirvane(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(MIRVANE_EXECUTABLE), QStringList {QStringLiteral("eval")} + arguments);
    // The program sees the end of its input at once should it read any. The wait that follows has
    // no time limit, and only standard output ends up in the lines, as the channels are kept
    // separate.
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))};
}

// The percentages of a row that begins with `label`.
QList<double> ratesOf(const QStringList& lines, const QString& label)
{
    static const QRegularExpression percent(QStringLiteral("(\\d+\\.\\d)%"));
    for (const QString& line : lines) {
        // The space keeps a name from matching a longer one that begins with it. The first such
        // line decides, and cells such as ✗ or — add nothing, so the length of the list tells how
        // many columns were scored.
        if (!line.startsWith(label + QLatin1Char(' ')))
            continue;
        QList<double> rates;
        for (const QRegularExpressionMatch& match : percent.globalMatch(line))
            rates.append(match.captured(1).toDouble());
        return rates;
    }
    return {};
}

} // namespace

// The executable's eval runs over the real engine, on a case folder made from the LibriVox
// recordings of pocketsphinx-testdata and their references.
class TestEvalOnRecordings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_cases;
    QStringList m_names;
    QHash<QString, QString> m_references;

private Q_SLOTS:
    void initTestCase()
    {
        const auto recordings = SpeechRecordings::librivox();
        QVERIFY2(!recordings.empty(), "pocketsphinx-testdata is not installed");
        m_cases = m_root.filePath(QStringLiteral("cases"));
        QVERIFY(QDir().mkpath(m_cases));
        for (const SpeechRecordings::Recording& recording : recordings) {
            const QString name = QStringLiteral("librivox-") + QFileInfo(recording.path).baseName().right(4);
            // copy() does not overwrite, so two recordings whose base names end in the same four
            // characters fail here instead of sharing a case.
            QVERIFY(QFile::copy(recording.path, m_cases + QLatin1Char('/') + name + QStringLiteral(".wav")));
            // Closed at the end of each pass, so the text is on disk before a test starts the
            // program.
            QFile reference(m_cases + QLatin1Char('/') + name + QStringLiteral(".txt"));
            QVERIFY(reference.open(QIODevice::WriteOnly));
            reference.write(recording.reference.toUtf8() + '\n');
            m_names.append(name);
            m_references.insert(name, recording.reference);
        }
        m_names.sort();
    }

    void scoresEveryStage_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("stages");
        QTest::newRow("recognition stages") << QStringList {} << 3;
        QTest::newRow("with the cleanup stage") << QStringList {QStringLiteral("--formatting")} << 4;
    }

    void scoresEveryStage()
    {
        QFETCH(QStringList, options);
        QFETCH(int, stages);
        const Finished finished
            = runMirvane(QStringList {QStringLiteral("run"), QStringLiteral("--dir"), m_cases} + options);
        const QString output = finished.lines.join(QLatin1Char('\n'));
        // Has to come before the use of lines[0], because a crashed run has no lines.
        QVERIFY2(finished.status == 0, qPrintable(output));
        static const QRegularExpression first(
            QStringLiteral("^eval: 5 case\\(s\\) \\| custom words: \\d+ \\| second ear: off"));
        QVERIFY2(first.match(finished.lines[0]).hasMatch(), qPrintable(output));
        // One rate per stage in each row; this also ensures that max_element below never gets an
        // empty list.
        for (const QString& name : m_names)
            QVERIFY2(ratesOf(finished.lines, name).size() == stages, qPrintable(output));
        const QList<double> totals = ratesOf(finished.lines, QStringLiteral("TOTAL"));
        QCOMPARE(totals.size(), stages);
        // The recognizer gets a few of these words wrong; no stage may make that much worse.
        for (const double rate : totals)
            QVERIFY2(rate < 15.0, qPrintable(output));
        // A case with errors shows what was said under its row; which cases those are is the
        // recognizer's business.
        for (const QString& name : m_names) {
            const QList<double> rates = ratesOf(finished.lines, name);
            if (*std::max_element(rates.begin(), rates.end()) == 0.0)
                continue;
            QVERIFY2(output.contains(QStringLiteral("    ref: ") + m_references.value(name)), qPrintable(output));
        }
    }

    // The installed model is scored beside the primary transcriber; a model whose weights are
    // missing is named "not installed" instead of failing the comparison.
    void comparesTheInstalledModels()
    {
        const Finished finished = runMirvane({QStringLiteral("models"), QStringLiteral("--dir"), m_cases,
            QStringLiteral("--models"), QStringLiteral("openai_whisper-base,openai_whisper-small")});
        const QString output = finished.lines.join(QLatin1Char('\n'));
        QVERIFY2(finished.status == 0, qPrintable(output));
        static const QRegularExpression header(QStringLiteral("^case +parakeet +parakeet\\+ +base +small +$"));
        QVERIFY2(!finished.lines.filter(header).isEmpty(), qPrintable(output));
        for (const QString& name : m_names) {
            const QStringList row
                = finished.lines.filter(QRegularExpression(QStringLiteral("^") + name + QLatin1Char(' ')));
            // The absent model is the last column, so its cell ends the row, with two spaces of
            // padding.
            QVERIFY2(row.size() == 1 && row.first().endsWith(QStringLiteral("not installed  ")), qPrintable(output));
        }
        // Whisper base gets a few words of these readings wrong, not a third of them.
        const QList<double> totals = ratesOf(finished.lines, QStringLiteral("TOTAL"));
        // Three rates for four columns: the absent model has a dash for its total, which ratesOf()
        // skips.
        QCOMPARE(totals.size(), 3);
        for (const double rate : totals)
            QVERIFY2(rate < 15.0, qPrintable(output));
        // A name such as librivox-0001 has 13 characters, which makes the first column 15 wide and
        // leaves eight spaces after the seven characters of "med RTF". Three timings follow, then
        // the dash of the absent model.
        static const QRegularExpression median(QStringLiteral("^med RTF {8}(\\d+\\.\\d\\dx +){3}— +$"));
        QVERIFY2(!finished.lines.filter(median).isEmpty(), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestEvalOnRecordings)
#include "TestEvalOnRecordings.moc"
