/*
 * Types, pastes and sets text in a single-line field and records which callbacks fire, in what
 * order and with what text. User edits report through onChange, text set by the program does not,
 * and both are held to the character limit. The key tests add a focus coordinator, which counts
 * the field as an active editor from beginEditing until editing ends.
 */
#include "UI/Kit/DayTextField.h"

#include "Fakes/ManualMainQueue.h"
#include "UI/Kit/PanelFocusCoordinator.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestDayTextField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pastedTextIsCutToTheLimit()
    {
        DayTextField field(QStringLiteral("Block title"), 13, false, Qt::AlignLeft, false);
        field.characterLimit = 80;
        QStringList changes;
        field.onChange = [&](const QString& text) { changes << text; };
        // 100 characters, 20 over the limit.
        const QString hundred = QString(QStringLiteral("0123456789")).repeated(10);
        QGuiApplication::clipboard()->setText(hundred);
        field.paste();
        QCOMPARE(field.text(), hundred.left(80));
        // The caret belongs behind the last character kept, not where the full paste would have
        // ended.
        QCOMPARE(field.textCursor().position(), 80);
        // Checks the last report, which must carry the text after the cut; how many reports a
        // paste makes is left open.
        QCOMPARE(changes.last(), hundred.left(80));
        // Characters as a person counts them: an accented letter of two code points is one.
        field.setText(QString());
        field.characterLimit = 3;
        // Four pairs of a letter and a combining accent are 8 code units. Three whole pairs, 6
        // units, must stay, so a cut by string length would fail here.
        field.insertPlainText(QStringLiteral("e\u0301e\u0301e\u0301e\u0301"));
        QCOMPARE(field.text(), QStringLiteral("e\u0301e\u0301e\u0301"));
    }

    // Text set by the program is no edit: only typing reaches onChange, and the limit still holds.
    void programmaticTextIsNoChange()
    {
        DayTextField field(QString(), 13, false, Qt::AlignLeft, false);
        field.characterLimit = 4;
        QStringList changes;
        field.onChange = [&](const QString& text) { changes << text; };
        field.setText(QStringLiteral("stored text"));
        QVERIFY(changes.isEmpty());
        QCOMPARE(field.text(), QStringLiteral("stor"));
        field.setText(QStringLiteral("ab"));
        // Puts the caret behind the b, so that the typed letter is appended.
        field.moveCaretToEnd();
        QTest::keyClick(&field, Qt::Key_C);
        QCOMPARE(changes, QStringList({QStringLiteral("abc")}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("withCommit");
        QTest::addColumn<bool>("commitsOnBlur");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stillEditing");

        QTest::newRow("Return commits and stays in editing")
            << int(Qt::Key_Return) << true << false << QStringList({QStringLiteral("commit draft")}) << true;
        QTest::newRow("Return without a commit handler does nothing")
            << int(Qt::Key_Return) << false << false << QStringList() << true;
        // The order matters: cancel comes first, then leaving the field commits the text that is
        // still in it.
        QTest::newRow("Esc cancels, then the end of editing commits")
            << int(Qt::Key_Escape) << true << true
            << QStringList({QStringLiteral("cancel"), QStringLiteral("commit draft")}) << false;
        QTest::newRow("Esc without commit on blur only cancels")
            << int(Qt::Key_Escape) << true << false << QStringList({QStringLiteral("cancel")}) << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, withCommit);
        QFETCH(bool, commitsOnBlur);
        QFETCH(QStringList, calls);
        QFETCH(bool, stillEditing);
        // The queue, the coordinator and the field are built in this order, so each is destroyed
        // before the one it relies on.
        ManualMainQueue queue;
        PanelFocusCoordinator coordinator(queue);
        DayTextField field(QString(), 13, false, Qt::AlignLeft, true);
        field.focusCoordinator = &coordinator;
        field.commitsOnBlur = commitsOnBlur;
        QStringList seen;
        // Without this the callback stays empty, and Return must neither call it nor put a line
        // break into the text.
        if (withCommit)
            field.onCommit = [&](const QString& text) { seen << QStringLiteral("commit ") + text; };
        field.onCancel = [&] { seen << QStringLiteral("cancel"); };
        field.beginEditing();
        QTest::keyClicks(&field, QStringLiteral("draft"));
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(seen, calls);
        QCOMPARE(field.isEditing(), stillEditing);
        // The test does not run the queue itself, so the count has to be right as soon as the key
        // is handled.
        QCOMPARE(coordinator.activeEditors(), stillEditing ? 1 : 0);
        // Esc leaves the typed text alone; putting an old value back is up to the cancel handler.
        QCOMPARE(field.text(), QStringLiteral("draft"));
    }

    void backspaceOnAnEmptyField()
    {
        DayTextField field(QString(), 13, false, Qt::AlignLeft, false);
        // No handler is set yet: Backspace in an empty field must simply do nothing.
        QTest::keyClick(&field, Qt::Key_Backspace);
        QVERIFY(field.text().isEmpty());
        int calls = 0;
        field.onDeleteBackwardWhenEmpty = [&] { ++calls; };
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(calls, 1);
        field.setText(QStringLiteral("ab"));
        QTest::keyClick(&field, Qt::Key_End);
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QStringLiteral("a"));
        // Backspace removed the b, so the handler for empty fields was not called again.
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestDayTextField)
#include "TestDayTextField.moc"
