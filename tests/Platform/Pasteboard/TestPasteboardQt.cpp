/*
 * Checks the clipboard class that works through Qt's own clipboard, with xclip as the other X
 * program. Calls to xclip are waited for with the event loop running, because xclip may be asking
 * this very process for the text. The change count tells the tests who wrote last: it must rise by
 * one for an own write and again when another program takes over. One test uses no other program
 * and plays a compositor's offers through a signal, to see which offer ends the wait for a
 * promised text.
 */
#include "Platform/Foundation/Log.h"
#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "support/ClipboardOwnerText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <atomic>

#include <signal.h>

namespace {

class CountingProvider final : public PasteboardTextProvider
{
public:
    QString provideText() override
    {
        ++requests;
        return QStringLiteral("promised text");
    }
    // Atomic, so it can be raised on one thread and read on another.
    std::atomic<int> requests = 0;
};

// Runs xclip, another X client, while this program keeps serving the clipboard.
QString xclip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted())
        return QStringLiteral("<xclip did not start>");
    // A blocking wait would stop this process from answering, and xclip would wait for text that
    // never comes. qWait handles events between the looks at the state, and the loop ends when
    // xclip does.
    while (process.state() != QProcess::NotRunning)
        QTest::qWait(5);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The compositor's side of a bridged clipboard, as mutter's session tells it.
class FakeClipboardBridge final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void offered(const QStringList& formats);
};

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
        // A cleared clipboard reads as no text at all, which is not the same as an empty text.
        QCOMPARE(pasteboard.string(), std::nullopt);
    }

    void anotherProgramsWriteCounts()
    {
        PasteboardQt pasteboard;
        const qint64 written = pasteboard.setString(QStringLiteral("ours"), false);
        QProcess writer;
        // Reads the text from its standard input and, with -loops 1, serves one request for it
        // before it ends.
        writer.start(QStringLiteral("xclip"),
            {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-loops"),
                QStringLiteral("1")});
        QVERIFY(writer.waitForStarted());
        writer.write("theirs");
        // xclip reads up to the end of its input, so the text is complete only once the channel is
        // closed.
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
        // Asks which formats are on offer, not for the text, so the provider must still be
        // untouched afterwards.
        const QString targets = xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
            QStringLiteral("-t"), QStringLiteral("TARGETS")});
        QVERIFY(targets.contains(PasswordManagerHint::mimeType()));
        QCOMPARE(provider->requests.load(), 0);
        QCOMPARE(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
            QStringLiteral("promised text"));
        // At least one and not exactly one: one paste may ask for the data more than once.
        QVERIFY(provider->requests.load() >= 1);
        // The hint is a format of its own beside the text, and its value marks the text as a
        // secret.
        QCOMPARE(xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), PasswordManagerHint::mimeType()}),
            QStringLiteral("secret"));
    }

    // What the paste saves of another program's clipboard: read whole, also through the
    // incremental transfer of large texts, or given up on when it is over the limit or its owner
    // is frozen or trickles, with nothing of it kept.
    void boundedReadOfAnotherOwner_data()
    {
        QTest::addColumn<qsizetype>("size");
        // "frozen": stopped once it owns the clipboard; "trickling": sends 64 bytes every 50 ms.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a short text") << qsizetype(0) << QString() << QString();
        // 2097152 bytes, well below the limit of 16777216 that the test sets, so the text has to
        // arrive whole. The next row offers four times the limit.
        QTest::newRow("2 MB, sent in chunks") << qsizetype(2) * 1024 * 1024 << QString() << QString();
        QTest::newRow("64 MB") << qsizetype(64) * 1024 * 1024 << QString()
                               << QStringLiteral("the clipboard holds more than 16 MB");
        QTest::newRow("a frozen owner") << qsizetype(0) << QStringLiteral("frozen")
                                        << QStringLiteral("the clipboard's owner did not send its text in time");
        QTest::newRow("a trickling owner") << qsizetype(0) << QStringLiteral("trickling")
                                           << QStringLiteral("the clipboard's owner did not send its text in time");
    }

    void boundedReadOfAnotherOwner()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, owner);
        QFETCH(QString, failure);
        const bool frozen = owner == QLatin1String("frozen");
        const ClipboardOwnerText offered(size);
        QVERIFY(offered.written);

        PasteboardQt pasteboard;
        // Takes the clipboard first, so the wait below can watch it pass from this program to the
        // other one.
        const qint64 before = pasteboard.setString(QStringLiteral("ours"), false);
        QProcess process;
        if (owner == QLatin1String("trickling")) {
            process.start(QStringLiteral(MIRVANE_TRICKLE_OWNER), {QStringLiteral("x11")});
            // Goes on only after the helper has written something to its output.
            QVERIFY(process.waitForReadyRead(10000));
        } else {
            // With -quiet xclip stays in the foreground, so the process id known here is the
            // owner's. Otherwise the stop signal would go to a process that is not serving the
            // clipboard.
            process.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                    QStringLiteral("-quiet"), offered.path});
        }
        QVERIFY(process.waitForStarted());
        // Both conditions are needed: the count shows that a change was noticed, and the ownership
        // check that Qt no longer answers from this program's own text. Reading earlier could
        // return "ours".
        QTRY_VERIFY_WITH_TIMEOUT(
            pasteboard.changeCount() > before && !QGuiApplication::clipboard()->ownsClipboard(), 10000);
        if (frozen)
            QCOMPARE(kill(pid_t(process.processId()), SIGSTOP), 0);

        const PasteboardTextRead read = pasteboard.boundedString(qsizetype(16) * 1024 * 1024, 1000);
        // The whole message is compared, and an empty one stands for success.
        QCOMPARE(read.failure, failure);
        if (failure.isEmpty())
            QCOMPARE(read.text, std::optional(QString::fromUtf8(offered.text)));
        else
            QVERIFY(!read.text);
        if (frozen)
            kill(pid_t(process.processId()), SIGCONT);
        // The owner may still be serving the clipboard, so it is ended instead of being left to
        // finish.
        process.kill();
        process.waitForFinished();
    }

    // The promise's own offer ends its wait; an earlier owner's, still on its way, does not.
    void aPromiseWaitsForTheBridgesOfferOfIt()
    {
        PasteboardQt pasteboard;
        FakeClipboardBridge bridge;
        pasteboard.setBridge(bridge, &FakeClipboardBridge::offered);
        bool ownOfferSent = false;
        // Queued, so this offer is delivered only once promiseString turns the event loop. It
        // carries plain text without the mark and plays the earlier owner's offer.
        QMetaObject::invokeMethod(
            &bridge, [&] { Q_EMIT bridge.offered({QStringLiteral("text/plain;charset=utf-8")}); },
            Qt::QueuedConnection);
        // Setting the promise changes the clipboard, and that queues the promise's own offer. It
        // is posted to the same object after the earlier offer, so it arrives second.
        const QMetaObject::Connection changed
            = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &bridge, [&] {
                  QMetaObject::invokeMethod(
                      &bridge,
                      [&] {
                          // Tells the two offers apart afterwards: had the wait ended on the first
                          // one, this would still be false when promiseString returns.
                          ownOfferSent = true;
                          Q_EMIT bridge.offered({QStringLiteral("text/plain"), PromisedTextMimeData::markMimeType()});
                      },
                      Qt::QueuedConnection);
              });
        // Has to listen before the promise is made, since a wait that is given up on is noticed
        // only through the log.
        LogCapture log;
        pasteboard.promiseString(std::make_shared<CountingProvider>(), false);
        // Later changes to the clipboard must not send further offers.
        disconnect(changed);
        QVERIFY(ownOfferSent);
        // With the flag above, this shows that the wait ended because of the right offer and not
        // by running out.
        QVERIFY2(log.lines().filter(QStringLiteral("did not offer")).isEmpty(), qPrintable(log.lines().join(u'\n')));
        QCOMPARE(pasteboard.string(), std::optional<QString>(QStringLiteral("promised text")));
    }

    void boundedReadOfItsOwnText()
    {
        PasteboardQt pasteboard;
        pasteboard.setString(QStringLiteral("ours"), false);
        // The text takes 4 bytes of the 16 allowed. No other program is involved, so the read has
        // to be answered from this process.
        const PasteboardTextRead read = pasteboard.boundedString(16, 1000);
        QCOMPARE(read.text, std::optional<QString>(QStringLiteral("ours")));
        QVERIFY(read.failure.isEmpty());
    }
};

// The clipboard belongs to a GUI application object, so the main function without a GUI would not
// do here.
QTEST_MAIN(TestPasteboardQt)
#include "TestPasteboardQt.moc"
