/*
 * Exports a QMenu through DBusMenuExporter and plays the host's part by calling the exporter's
 * methods directly. The host reads a layout, announces that a submenu is opening, reads the layout
 * again and sends a click by item id. Ids tie these steps together, so they must stay the same
 * from one reading to the next. Changes and clicks reach the test as signals, which it waits for.
 */
#include "App/DBusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Looks at direct children only and returns null when none has the label. The pointer leads into
// the parent's own list, so it is good only while that layout lives unchanged.
const StatusNotifierTypes::MenuLayoutItem* childLabelled(
    const StatusNotifierTypes::MenuLayoutItem& parent, const QString& label)
{
    for (const StatusNotifierTypes::MenuLayoutItem& child : parent.children) {
        if (child.properties.value(QStringLiteral("label")).toString() == label)
            return &child;
    }
    return nullptr;
}

} // namespace

// The status menu as a StatusNotifierItem host reads and uses it.
class TestDBusMenuExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelsKeepTheirMnemonicsAndLoseTheKeyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << QStringLiteral("Open mirvane") << QStringLiteral("Open mirvane");
        // Qt marks a mnemonic with an ampersand and the menu protocol with an underscore. A
        // literal underscore therefore has to be doubled, as in "mic__1", while a doubled
        // ampersand shrinks to one.
        QTest::newRow("mnemonic") << QStringLiteral("&Quit") << QStringLiteral("_Quit");
        QTest::newRow("literal ampersand") << QStringLiteral("Notes && drafts") << QStringLiteral("Notes & drafts");
        QTest::newRow("literal underscore") << QStringLiteral("mic_1") << QStringLiteral("mic__1");
        QTest::newRow("shortcut after a tab")
            << QStringLiteral("Paste Last Transcript\tRight Alt") << QStringLiteral("Paste Last Transcript");
    }
    void labelsKeepTheirMnemonicsAndLoseTheKeyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(DBusMenuExporter::label(text), label);
    }

    // Items, their states and a submenu filled only as it opens, then a click on an item.
    void aHostSeesTheMenuAndChoosesFromIt()
    {
        QMenu menu;
        QAction* start = menu.addAction(QStringLiteral("Start Dictation"));
        QAction* paste = menu.addAction(QStringLiteral("Paste Last Transcript"));
        paste->setEnabled(false);
        menu.addSeparator();
        QMenu* microphones = menu.addMenu(QStringLiteral("Microphone"));
        // An action group is exclusive by default, which is why the device items are expected as
        // radio items further down.
        QActionGroup group(microphones);
        connect(microphones, &QMenu::aboutToShow, microphones, [&] {
            microphones->clear();
            for (const QString& name : {QStringLiteral("System Default"), QStringLiteral("USB")}) {
                QAction* device = microphones->addAction(name);
                device->setCheckable(true);
                device->setChecked(name == QLatin1String("USB"));
                group.addAction(device);
            }
        });
        QAction* quit = menu.addAction(QStringLiteral("Quit mirvane"));
        quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        // No connection of this name was ever opened, so the exporter works without a bus.
        DBusMenuExporter exporter(menu, QDBusConnection(QStringLiteral("no bus")), QStringLiteral("/MenuBar"));

        StatusNotifierTypes::MenuLayoutItem root;
        // Id 0 is the root, and a depth of -1 asks for all levels.
        const uint firstRevision = exporter.GetLayout(0, -1, {}, root);
        // The five are two actions, the separator, the submenu and Quit, which puts the separator
        // at index 2.
        QCOMPARE(root.children.size(), 5);
        QCOMPARE(root.children.at(2).properties.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
        // The fallback is true, so a layout that leaves the property out fails here.
        QCOMPARE(childLabelled(root, QStringLiteral("Paste Last Transcript"))
                     ->properties.value(QStringLiteral("enabled"), true)
                     .toBool(),
            false);
        QCOMPARE(childLabelled(root, QStringLiteral("Quit mirvane"))
                     ->properties.value(QStringLiteral("shortcut"))
                     .value<QList<QStringList>>(),
            (QList<QStringList> {{QStringLiteral("Control"), QStringLiteral("q")}}));
        const StatusNotifierTypes::MenuLayoutItem* microphone = childLabelled(root, QStringLiteral("Microphone"));
        QCOMPARE(
            microphone->properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
        // Reading the layout must not fill the submenu, since only aboutToShow does that.
        QVERIFY(microphone->children.isEmpty());

        // Opening the submenu fills it; the host is told to read the layout again.
        QSignalSpy layoutUpdates(&exporter, &DBusMenuExporter::LayoutUpdated);
        QVERIFY(exporter.AboutToShow(microphone->id));
        // The wait succeeds only if the signal comes after it begins, so the update has to arrive
        // from the event loop and not from within AboutToShow.
        QVERIFY(layoutUpdates.wait());
        StatusNotifierTypes::MenuLayoutItem again;
        // A host compares revisions to tell a newer layout from an older one, so the number must
        // have grown.
        QVERIFY(exporter.GetLayout(0, -1, {}, again) > firstRevision);
        const StatusNotifierTypes::MenuLayoutItem* usb
            = childLabelled(*childLabelled(again, QStringLiteral("Microphone")), QStringLiteral("USB"));
        QVERIFY(usb);
        QCOMPARE(usb->properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("radio"));
        QCOMPARE(usb->properties.value(QStringLiteral("toggle-state")).toInt(), 1);
        // Items keep their ids.
        QCOMPARE(childLabelled(again, QStringLiteral("Start Dictation"))->id,
            childLabelled(root, QStringLiteral("Start Dictation"))->id);

        QSignalSpy triggered(start, &QAction::triggered);
        exporter.Event(childLabelled(again, QStringLiteral("Start Dictation"))->id, QStringLiteral("clicked"), {}, 0);
        // As with the layout update, the action has to fire after Event has returned.
        QVERIFY(triggered.wait());
        // A click on an item that has gone does nothing.
        const int goneId = usb->id;
        microphones->clear();
        exporter.Event(goneId, QStringLiteral("clicked"), {}, 0);
        // A property of an item that has gone reads as an invalid variant.
        QCOMPARE(exporter.GetProperty(goneId, QStringLiteral("label")).variant(), QVariant());
    }
};

QTEST_MAIN(TestDBusMenuExporter)
#include "TestDBusMenuExporter.moc"
