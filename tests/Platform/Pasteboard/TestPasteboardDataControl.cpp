#include "Platform/Pasteboard/PasteboardDataControl.h"

#include <QProcess>
#include <QTest>

namespace {

QString wlPaste(const QStringList& options = {})
{
    QProcess process;
    process.start(QStringLiteral("wl-paste"), QStringList {QStringLiteral("--no-newline")} + options);
    // wl-paste waits for the owner: this process, whose event loop must answer meanwhile.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CountingProvider final : public PasteboardTextProvider
{
public:
    QString provideText() override
    {
        ++calls;
        return QStringLiteral("promised text");
    }
    int calls = 0;
};

} // namespace

// The Wayland clipboard as other clients see it (wl-clipboard is the outside witness), under
// the headless sway of with-sway-session.sh; nothing here has a window or the focus.
class TestPasteboardDataControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesReachOtherClients()
    {
        PasteboardDataControl board;
        QVERIFY2(board.isAvailable(), qPrintable(board.failure()));
        const qint64 before = board.changeCount();
        const QString text = QStringLiteral("Grüße from Wayland, 42 €");
        const qint64 written = board.setString(text, false);
        QVERIFY(written > before);
        QCOMPARE(board.changeCount(), written);
        QCOMPARE(wlPaste(), text);
        // Its own selection reads back without a deadlock on its own connection.
        QCOMPARE(board.string(), text);
    }

    void readsWhatOthersWrite()
    {
        PasteboardDataControl board;
        const qint64 before = board.changeCount();
        QProcess owner;
        owner.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("from outside")});
        QVERIFY(QTest::qWaitFor([&] { return board.changeCount() > before; }, 10000));
        QCOMPARE(board.string(), QStringLiteral("from outside"));
        // Replacing it ends the other owner's claim, and the change is counted once more.
        const qint64 ours = board.setString(QStringLiteral("ours"), false);
        QVERIFY(QTest::qWaitFor([&] { return owner.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(board.changeCount(), ours);
    }

    void promisedTextIsMadeWhenRead()
    {
        PasteboardDataControl board;
        auto provider = std::make_shared<CountingProvider>();
        board.promiseString(provider, true);
        QCOMPARE(provider->calls, 0);
        QCOMPARE(wlPaste(), QStringLiteral("promised text"));
        QCOMPARE(provider->calls, 1);
        // Clipboard managers are told to keep no history of a secret.
        QCOMPARE(
            wlPaste({QStringLiteral("--type"), QStringLiteral("x-kde-passwordManagerHint")}), QStringLiteral("secret"));
    }

    void formatsRoundTripAndClear()
    {
        PasteboardDataControl board;
        const QMap<QString, QByteArray> formats {{QStringLiteral("text/plain"), "plain"},
            {QStringLiteral("application/x-mirvane-test"), QByteArray("\x00\x01 bytes", 8)}};
        board.setContents(formats);
        QCOMPARE(board.contents(), formats);
        QCOMPARE(board.string(), QStringLiteral("plain"));
        board.clearContents();
        QVERIFY(!board.string());
        QVERIFY(board.contents().isEmpty());
    }

    void primarySelectionIsItsOwn()
    {
        PasteboardDataControl clipboard;
        PasteboardDataControl primary(PasteboardDataControl::Selection::primary);
        QVERIFY2(primary.isAvailable(), qPrintable(primary.failure()));
        clipboard.setString(QStringLiteral("clipboard"), false);
        primary.setString(QStringLiteral("selected"), false);
        QCOMPARE(wlPaste({QStringLiteral("--primary")}), QStringLiteral("selected"));
        QCOMPARE(wlPaste(), QStringLiteral("clipboard"));
        QCOMPARE(primary.string(), QStringLiteral("selected"));
    }

    void noCompositorIsUnavailable()
    {
        PasteboardDataControl board(PasteboardDataControl::Selection::clipboard, QStringLiteral("no-such-display"));
        QVERIFY(!board.isAvailable());
        QVERIFY(!board.failure().isEmpty());
        QVERIFY(!board.string());
        board.setString(QStringLiteral("lost"), false);
        QVERIFY(board.contents().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPasteboardDataControl)
#include "TestPasteboardDataControl.moc"
