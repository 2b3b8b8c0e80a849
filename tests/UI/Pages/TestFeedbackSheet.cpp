/*
 * Drives FeedbackSheet through its setters and named child widgets while a local backend server
 * plays the feedback service. Every test gets a fresh server and fixture from init(), then fills
 * in a sheet and calls send(). The request runs in the background and its outcome comes back
 * through the fixture's main queue, so the tests run that queue until isSending() turns false.
 * They check the form's state before, during and after sending, the content of the request, and
 * whether the sheet can be read in both appearances.
 */
#include "UI/Pages/Feedback/FeedbackSheet.h"

#include "PagesFixture.h"
#include "UI/Theme/Theme.h"
#include "support/BackendTestServer.h"
#include "support/Legibility.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

// Qt Test keeps table values in a QVariant, so the enum must be a known metatype before it can be
// a column.
Q_DECLARE_METATYPE(ThemeAppearance)

class TestFeedbackSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The server comes first because the fixture's configuration is taken from it, and it is
        // set before a test creates its sheet.
        m_server = std::make_unique<BackendTestServer>();
        m_f = std::make_unique<PagesFixture>();
        m_f->app.config = m_server->config();
    }
    void cleanup()
    {
        // The fixture goes first, so whatever it still has running ends while its server exists.
        m_f.reset();
        m_server.reset();
    }

    void blankMessagesCannotBeSent()
    {
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        // Spaces, tabs and line breaks alone count as no message.
        sheet.setMessage(QStringLiteral("  \n\n \t"));
        QVERIFY(!sheet.canSend());
        QVERIFY(!button(sheet, "feedbackSend")->isEnabled());
        // Calling send() directly goes round the disabled button, so this shows that the method
        // checks the message itself.
        sheet.send();
        QVERIFY(!sheet.isSending());
        sheet.setMessage(QStringLiteral("\n  It froze. \n"));
        QVERIFY(sheet.canSend());
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        // The expected error is empty because errorText() holds no value after success, and
        // answers() turns that into an empty string.
        QTest::newRow("accepted") << 200 << true << "";
        QTest::newRow("too many") << 429 << false
                                  << "That's a few in a row — give it a little while before sending more.";
        QTest::newRow("server fault") << 500 << false
                                      << "Couldn't send that just now. Check your connection and try again.";
    }

    // Sends one message for each status, and where that fails sends it again from the same sheet
    // to show that a failure can be recovered from.
    void answers()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        m_server->setFeedbackStatus(status);
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        sheet.setKind(FeedbackService::Kind::idea);
        sheet.setMessage(QStringLiteral("Dark mode for the shelf"));
        // The blanks around the address must be gone from the confirmation, while its capitals
        // stay as typed.
        sheet.setEmail(QStringLiteral("  Ann@Example.com "));

        sheet.send();
        // These checks run before the main queue does, so send() must lock the form and change the
        // button's text at once and not wait for the answer.
        QVERIFY(sheet.isSending());
        QCOMPARE(button(sheet, "feedbackSend")->text(), QStringLiteral("Sending…"));
        QVERIFY(!sheet.findChild<QPlainTextEdit*>(QStringLiteral("feedbackMessage"))->isEnabled());
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));

        QCOMPARE(sheet.isSent(), sent);
        QCOMPARE(sheet.errorText().value_or(QString()), error);
        if (sent) {
            QCOMPARE(sheet.title(), QStringLiteral("Thanks"));
            QCOMPARE(sheet.confirmationLine(), QStringLiteral("If it needs a reply, we'll email Ann@Example.com."));
            return;
        }
        // The form keeps everything for another try, which clears the error at once.
        QCOMPARE(sheet.message(), QStringLiteral("Dark mode for the shelf"));
        QVERIFY(sheet.kind() == FeedbackService::Kind::idea);
        // The sheet is never shown here, so isVisible() would be false for every child. isHidden()
        // reads the label's own flag instead.
        QVERIFY(!sheet.findChild<QLabel*>(QStringLiteral("feedbackError"))->isHidden());
        m_server->setFeedbackStatus(200);
        sheet.send();
        // Read before the queue runs again, so it is the new attempt that clears the error and not
        // its success.
        QVERIFY(!sheet.errorText());
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));
        QVERIFY(sheet.isSent());
    }

    void sendAnotherKeepsTheAddress()
    {
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        // Help is chosen because the form goes back to bug, so the reset can be seen.
        sheet.setKind(FeedbackService::Kind::help);
        sheet.setMessage(QStringLiteral("How do I change the shortcut?"));
        sheet.setEmail(QStringLiteral("ann@example.com"));
        sheet.send();
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));
        // Starts a new message: the text and kind are reset, and the address stays because the
        // same person is writing.
        button(sheet, "sendAnother")->click();
        QCOMPARE(sheet.message(), QString());
        QVERIFY(sheet.kind() == FeedbackService::Kind::bug);
        QCOMPARE(sheet.email(), QStringLiteral("ann@example.com"));
        QVERIFY(!sheet.isSent());
        QCOMPARE(sheet.title(), QStringLiteral("Send feedback"));
    }

    void withoutAnAddress()
    {
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        // An address made of blanks counts as none, in the label, the hint and the confirmation
        // alike.
        sheet.setEmail(QStringLiteral("   "));
        QCOMPARE(sheet.emailLabel(), QStringLiteral("Email (optional)"));
        QCOMPARE(sheet.emailHint(), QStringLiteral("Leave it blank if you like — we just won't be able to reply."));
        QCOMPARE(sheet.confirmationLine(),
            QStringLiteral("We read every one. You didn't leave an email, so we won't be able to reply to this one."));
        m_f->model().setSignedInEmail(QStringLiteral("ann@example.com"));
        // Clears the blanks typed above, so the sheet has an empty field that the signed-in
        // address can fill once it is shown.
        sheet.setEmail({});
        sheet.show();
        QCOMPARE(sheet.email(), QStringLiteral("ann@example.com"));
        QCOMPARE(sheet.emailLabel(), QStringLiteral("Reply to"));
    }

    // Nothing leaves the machine that the sheet does not name.
    void theNoteNamesEverythingSent()
    {
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        sheet.setMessage(QStringLiteral("hello"));
        sheet.send();
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));
        const QJsonObject body
            = QJsonDocument::fromJson(m_server->requests("/functions/v1/feedback").value(0).body).object();
        // Maps each field of the request to the words that the note must use for it.
        const QMap<QString, QString> named {
            {QStringLiteral("install_id"), QStringLiteral("install ID")},
            {QStringLiteral("app_version"), QStringLiteral("app version")},
            {QStringLiteral("os_version"), QStringLiteral("Linux version")},
            {QStringLiteral("mode"), QStringLiteral("current mode")},
            {QStringLiteral("install_location"), QStringLiteral("install location")},
            {QStringLiteral("second_ear"), QStringLiteral("second ear")},
        };
        // The user enters these three, so the note need not announce them.
        const QStringList typed {QStringLiteral("kind"), QStringLiteral("message"), QStringLiteral("email")};
        // Puts the fields inside "context" on a level with the outer ones. A body with kind,
        // message and a context holding mode is checked as kind, message and mode.
        QStringList keys = body.keys();
        keys.removeAll(QStringLiteral("context"));
        keys += body.value(QStringLiteral("context")).toObject().keys();
        const QString note = sheet.diagnosticsNote();
        for (const QString& key : std::as_const(keys)) {
            if (typed.contains(key))
                continue;
            // A field added to the request fails here until it is listed above, and the next check
            // then requires the note to mention it.
            QVERIFY2(named.contains(key), qPrintable(QStringLiteral("unannounced field ") + key));
            QVERIFY2(note.contains(named.value(key)), qPrintable(key));
        }
        QVERIFY(note.contains(FeedbackSheet::versionString()));
    }

    void closingWhileSendingDropsTheAnswer()
    {
        m_server->hold("/functions/v1/feedback");
        // Created with new so that the test can destroy it while its request is still open.
        auto* sheet = new FeedbackSheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        sheet->setMessage(QStringLiteral("still sent"));
        sheet->send();
        // Once the server has the request, closing the sheet can no longer stop it from being
        // sent.
        QVERIFY(m_f->app.base.main.runUntil([&] { return m_server->requests("/functions/v1/feedback").size() == 1; }));
        delete sheet;
        // Counted before the release, so waiting for one more means that the answer itself has
        // been posted.
        const int pending = m_f->app.base.main.pendingCount();
        m_server->release();
        QVERIFY(m_f->app.base.main.waitForPosted(pending + 1));
        // Runs the posted answer after the sheet is gone. There is no value left to compare: the
        // test is that this does not touch the deleted sheet.
        m_f->app.base.main.runPending();
    }

    void screenshots()
    {
        // One sheet goes through all three pictures: the filled form, the refusal with its error,
        // and the confirmation after the second try.
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        sheet.setMessage(QStringLiteral("The shelf forgets its place after a restart."));
        PagesFixture::shoot(sheet, sheet.sizeHint(), QStringLiteral("feedback-form"));
        m_server->setFeedbackStatus(429);
        sheet.send();
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));
        PagesFixture::shoot(sheet, sheet.sizeHint(), QStringLiteral("feedback-failed"));
        m_server->setFeedbackStatus(200);
        sheet.send();
        QVERIFY(m_f->app.base.main.runUntil([&] { return !sheet.isSending(); }));
        PagesFixture::shoot(sheet, sheet.sizeHint(), QStringLiteral("feedback-sent"));
    }

    void readsInBothAppearances_data()
    {
        QTest::addColumn<ThemeAppearance>("appearance");
        QTest::newRow("light") << ThemeAppearance::light;
        QTest::newRow("dark") << ThemeAppearance::dark;
    }

    // Every text reads, and Send, disabled until there is a message, is then the quietest of
    // the buttons instead of the strongest.
    void readsInBothAppearances()
    {
        QFETCH(ThemeAppearance, appearance);
        Theme::setApplicationAppearance(appearance);
        FeedbackSheet sheet(m_f->model(), m_f->app.base.tasks, m_f->app.base.main);
        // Grabs the whole sheet and not just the button, so that the button is measured on the
        // background it is really drawn on. Its box is therefore mapped into the sheet's
        // coordinates.
        const auto sendContrast = [&sheet] {
            const QImage image = sheet.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QWidget* send = button(sheet, "feedbackSend");
            return Legibility::strongestInBox(image, QRect(send->mapTo(&sheet, QPoint()), send->size()));
        };
        PagesFixture::shoot(sheet, sheet.sizeHint(), QStringLiteral("feedback-empty-") + QTest::currentDataTag());
        // Must be measured before the message is set, because that enables the button.
        const double disabled = sendContrast();
        sheet.setMessage(QStringLiteral("The shelf forgets its place after a restart."));
        PagesFixture::shoot(sheet, sheet.sizeHint(), QStringLiteral("feedback-form-") + QTest::currentDataTag());
        const QImage image = sheet.grab().toImage();
        const QStringList faults = Legibility::faults(sheet, image);
        const double enabled = sendContrast();
        // The appearance belongs to the whole application, and a failed QVERIFY2 returns at once.
        // It is therefore put back before the checks, or a failure would leave later tests in the
        // dark.
        Theme::setApplicationAppearance(ThemeAppearance::light);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // 4.5:1 is the usual minimum contrast for normal text. Disabled at 3 and enabled at 7
        // passes, while disabled at 5 fails even though it is the weaker of the two.
        QVERIFY2(disabled < enabled && disabled < 4.5,
            qPrintable(QStringLiteral("disabled %1:1, enabled %2:1").arg(disabled).arg(enabled)));
    }

private:
    // Searches all descendants by object name, so the names used in the tests must match those
    // that the sheet gives its buttons.
    static QAbstractButton* button(QWidget& sheet, const char* name)
    {
        return sheet.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Declared before the fixture, so that destroying the members follows the same order as
    // cleanup().
    std::unique_ptr<BackendTestServer> m_server;
    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestFeedbackSheet)
#include "TestFeedbackSheet.moc"
