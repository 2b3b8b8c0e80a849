#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/Pasteboard/PasteboardQt.h"

#include <QProcess>
#include <QTest>

#include <atomic>

namespace {

class CountingProvider final : public PasteboardTextProvider
{
public:
    QString provideText() override
    {
        ++requests;
        return QStringLiteral("promised text");
    }
    std::atomic<int> requests = 0;
};

// Runs xclip, another X client, while this program keeps serving the clipboard.
QString xclip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted())
        return QStringLiteral("<xclip did not start>");
    while (process.state() != QProcess::NotRunning)
        QTest::qWait(5);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPasteboardQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownWritesCountOnce()
    {
        PasteboardQt pasteboard;
        QVERIFY(pasteboard.isAvailable());
        const qint64 before = pasteboard.changeCount();
        const qint64 written = pasteboard.setString(QStringLiteral("one"), false);
        QCOMPARE(written, before + 1);
        // The X server's notice of our own ownership must not count as another change.
        QCOMPARE(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
            QStringLiteral("one"));
        QCOMPARE(pasteboard.changeCount(), written);
        QCOMPARE(pasteboard.string(), std::optional<QString>(QStringLiteral("one")));
        pasteboard.clearContents();
        QCOMPARE(pasteboard.string(), std::nullopt);
    }

    void anotherProgramsWriteCounts()
    {
        PasteboardQt pasteboard;
        const qint64 written = pasteboard.setString(QStringLiteral("ours"), false);
        QProcess writer;
        writer.start(QStringLiteral("xclip"),
            {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-loops"),
                QStringLiteral("1")});
        QVERIFY(writer.waitForStarted());
        writer.write("theirs");
        writer.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > written, 10000);
        QCOMPARE(pasteboard.string(), std::optional<QString>(QStringLiteral("theirs")));
        writer.waitForFinished(5000);
    }

    void promisedTextIsMadeOnlyWhenAsked()
    {
        PasteboardQt pasteboard;
        auto provider = std::make_shared<CountingProvider>();
        pasteboard.promiseString(provider, true);
        const QString targets = xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
            QStringLiteral("-t"), QStringLiteral("TARGETS")});
        QVERIFY(targets.contains(PasswordManagerHint::mimeType()));
        QCOMPARE(provider->requests.load(), 0);
        QCOMPARE(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
            QStringLiteral("promised text"));
        QVERIFY(provider->requests.load() >= 1);
        QCOMPARE(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), PasswordManagerHint::mimeType()}),
            QStringLiteral("secret"));
    }
};

QTEST_MAIN(TestPasteboardQt)
#include "TestPasteboardQt.moc"
