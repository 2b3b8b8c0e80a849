/*
 * Checks the multi-line text view by typing and pasting against a limit of five characters, and
 * checks which changes are reported. The view judges the text that would result: a change that
 * does not fit is refused as a whole, where a cut would keep part of it. Text set by the program
 * is not reported, typed text is.
 */
#include "UI/Kit/DayTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestDayTextView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A change that would pass the limit is refused whole; nothing is cut.
    void limitRefusesWholeChanges()
    {
        DayTextView view(QStringLiteral("What happened?"), 12);
        view.characterLimit = 5;
        QTest::keyClicks(&view, QStringLiteral("abcde"));
        QTest::keyClick(&view, Qt::Key_F);
        QCOMPARE(view.toPlainText(), QStringLiteral("abcde"));
        // A line break counts as a character, so it is refused at the limit as well.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.toPlainText(), QStringLiteral("abcde"));

        QGuiApplication::clipboard()->setText(QStringLiteral("xy"));
        view.paste();
        QCOMPARE(view.toPlainText(), QStringLiteral("abcde"));
        // Replacing a selection is allowed when the result fits.
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        // Two characters replace the selected "bc", so the length stays 5 - 2 + 2 = 5. The caret
        // ends up behind the y, which the Backspace below removes.
        view.paste();
        QCOMPARE(view.toPlainText(), QStringLiteral("axyde"));
        // Deleting is always allowed.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(view.toPlainText(), QStringLiteral("axde"));
    }

    void programmaticTextIsNoChange()
    {
        DayTextView view(QString(), 12);
        QStringList changes;
        view.onChange = [&](const QString& text) { changes << text; };
        view.setText(QStringLiteral("draft"));
        QVERIFY(changes.isEmpty());
        view.moveCaretToEnd();
        QTest::keyClick(&view, Qt::Key_S);
        QCOMPARE(changes, QStringList({QStringLiteral("drafts")}));
    }
};

QTEST_MAIN(TestDayTextView)
#include "TestDayTextView.moc"
