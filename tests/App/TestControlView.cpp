/*
 * Builds the control window over a fixture's stores and checks its geometry, keys, sidebar, pages
 * and footer. Most tests change something on one side, such as a note store, an environment
 * variable or a mouse click, and then read the result from the window's own widgets. The geometry
 * tests need no window, since they call static functions with rectangles. Theme appearance and the
 * start page variable are shared by the whole process, so the tests that set them put them back.
 */
#include "App/ControlView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Control/ControlPagesFixture.h"
#include "UI/Control/Sidebar.h"
#include "UI/Control/SidebarFooter.h"
#include "UI/Control/SidebarIcon.h"
#include "UI/Control/SidebarItem.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "support/Legibility.h"

#include <QTest>

// QTest data columns store their values in QVariant, which needs these enums declared as
// metatypes.
Q_DECLARE_METATYPE(SidebarSection)
Q_DECLARE_METATYPE(ThemeAppearance)

namespace {

// The window over a model, with the notes of the shelf.
struct WindowFixture : ControlPagesFixture
{
    // The base fixture is built before this member and destroyed after it, so the stores behind
    // services() outlive the window.
    ControlView window {services()};
};

} // namespace

class TestControlView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFirstSizeFollowsTheScreenWithinBounds_data()
    {
        QTest::addColumn<std::optional<QRect>>("visible");
        QTest::addColumn<QSize>("size");
        // A 1440x875 screen gives 1180x760 and a 1024x640 one gives 960x620, so both results stay
        // smaller than their screens. Without a screen the height is 740, which is neither bound,
        // so that case has a size of its own.
        QTest::newRow("large screen: both maxima") << std::optional<QRect>(QRect(0, 0, 1440, 875)) << QSize(1180, 760);
        QTest::newRow("small screen: both minima") << std::optional<QRect>(QRect(0, 0, 1024, 640)) << QSize(960, 620);
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(1180, 740);
    }

    void theFirstSizeFollowsTheScreenWithinBounds()
    {
        QFETCH(std::optional<QRect>, visible);
        QFETCH(QSize, size);
        QCOMPARE(ControlView::initialSize(visible), size);
    }

    void aWindowOffEveryScreenIsMovedBack_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        // On the 1280x800 screen used below, this frame shows only an 80x100 corner, and that is
        // enough to leave it alone.
        QTest::newRow("still touching a screen") << QRect(1200, 700, 1000, 700) << QRect(1200, 700, 1000, 700);
        // The frame begins at x 1500, past the right edge at 1280. It moves left to 1280 - 1000 =
        // 280, and y stays 100 because 100 + 700 just fits the height of 800.
        QTest::newRow("left on an unplugged screen") << QRect(1500, 100, 1000, 700) << QRect(280, 100, 1000, 700);
        // The frame ends at x -1400, so it touches nothing. Being larger than the screen in both
        // directions, it is also shrunk to the screen's size.
        QTest::newRow("larger than the screen") << QRect(-3000, -2000, 1600, 900) << QRect(0, 0, 1280, 800);
    }

    void aWindowOffEveryScreenIsMovedBack()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        const QRect screen(0, 0, 1280, 800);
        // The list holds the screens the frame may touch, and the last argument is the one it is
        // moved to when it touches none. Here they are the same.
        QCOMPARE(ControlView::onScreenFrame(frame, {screen}, screen), placed);
    }

    void closingOnlyHidesTheWindow()
    {
        WindowFixture fixture;
        ControlView& window = fixture.window;
        QCOMPARE(window.minimumSize(), ControlView::minimumContent);
        QCOMPARE(window.windowTitle(), QStringLiteral("mirvane"));
        window.bringToFront();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QVERIFY(!window.isVisible());
        // The same object is shown again after close(), so closing must not destroy it.
        window.bringToFront();
        QVERIFY(window.isVisible());
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("controlPageArea")));
        ControlPagesFixture::render(window, QStringLiteral("control-window"));
    }

    // The tray menu shows Ctrl+Q beside Quit: the window in front must answer it, and Ctrl+W.
    void theWindowAnswersTheMenusKeys()
    {
        WindowFixture fixture;
        ControlView& window = fixture.window;
        int quits = 0;
        window.onQuit = [&quits] { ++quits; };
        window.bringToFront();
        // Shortcuts are matched against the active window, so being exposed would not be enough
        // for the key clicks.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        // The window only calls onQuit and leaves the rest to its owner. The callback here just
        // counts, so the window is still showing.
        QVERIFY(window.isVisible());
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
        // Ctrl+W hides the window without asking to quit, so the count stays at 1.
        QCOMPARE(quits, 1);
    }

    void theStartPageComesFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<SidebarSection>("section");
        QTest::newRow("history") << QByteArray("history") << SidebarSection::history;
        QTest::newRow("misspelt: home") << QByteArray("Histroy") << SidebarSection::home;
    }

    void theStartPageComesFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(SidebarSection, section);
        // The window picks its start page while it is constructed, so the variable must be set
        // before the fixture exists. It is cleared before the first comparison, because a failing
        // comparison returns at once and would leave it set for later tests.
        qputenv(ControlView::startSectionVariable, value);
        WindowFixture fixture;
        qunsetenv(ControlView::startSectionVariable);
        QCOMPARE(fixture.window.section(), section);
        QCOMPARE(
            fixture.window.currentPage()->objectName(), QStringLiteral("page-") + SidebarSections::rawValue(section));
        QVERIFY(fixture.window.sidebar()->item(section)->isSelected());
    }

    void everyPageReadsInBothAppearances_data()
    {
        QTest::addColumn<SidebarSection>("section");
        QTest::addColumn<ThemeAppearance>("appearance");
        QTest::addColumn<QSize>("size");
        // Each section gets four rows: two appearances, each at the smallest allowed size and at
        // 1180x760.
        for (SidebarSection section : SidebarSections::all()) {
            for (ThemeAppearance appearance : {ThemeAppearance::light, ThemeAppearance::dark}) {
                for (QSize size : {ControlView::minimumContent, QSize(1180, 760)}) {
                    // The row's name also names the saved picture, so it must differ for each
                    // combination.
                    const QString name = QStringLiteral("%1 %2 %3x%4")
                                             .arg(SidebarSections::title(section),
                                                 appearance == ThemeAppearance::dark ? QStringLiteral("dark")
                                                                                     : QStringLiteral("light"))
                                             .arg(size.width())
                                             .arg(size.height());
                    QTest::newRow(qPrintable(name)) << section << appearance << size;
                }
            }
        }
    }

    // Every text stands out from what is drawn behind it and shows whole, on a new user's pages.
    void everyPageReadsInBothAppearances()
    {
        QFETCH(SidebarSection, section);
        QFETCH(ThemeAppearance, appearance);
        QFETCH(QSize, size);
        // The appearance belongs to the application, so it is set before any widget is built or
        // painted.
        Theme::setApplicationAppearance(appearance);
        ControlPagesFixture fixture;
        ControlView window {fixture.everyPage()};
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setSection(section);
        // Layout requests travel up one parent per round.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
        // The faults are looked for in the widgets and in this picture of them together, so it is
        // taken only after the layout has settled.
        const QImage image = window.grab().toImage();
        Screenshots::save(
            image, QStringLiteral("control-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QStringList faults = Legibility::faults(window, image);
        // Light is restored before the verdict, since a failing QVERIFY2 leaves the function and
        // the next tests would run in dark.
        Theme::setApplicationAppearance(ThemeAppearance::light);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void theSidebarListsTheGroupsWithTheirHeaders()
    {
        WindowFixture fixture;
        Sidebar* sidebar = fixture.window.sidebar();
        QStringList headers;
        for (ThemeLabel* header : sidebar->groupHeaders())
            headers.append(header->text());
        // Only two groups have a header, so sections outside them are listed without one.
        QCOMPARE(headers, (QStringList {QStringLiteral("Personalize"), QStringLiteral("System")}));
        // Rows follow one another down the list in the table's order.
        int lastTop = -1;
        // Each row's top is mapped into the sidebar's coordinates, because positions relative to
        // different parents could not be compared. Starting from -1 lets the first row sit at 0,
        // and the strict comparison rejects two rows at the same height.
        for (SidebarSection section : SidebarSections::all()) {
            SidebarItem* item = sidebar->item(section);
            const int top = item->mapTo(sidebar, QPoint(0, 0)).y();
            QVERIFY(top > lastTop);
            lastTop = top;
        }
    }

    void theSelectedRowIsBoldInInk()
    {
        WindowFixture fixture;
        Sidebar* sidebar = fixture.window.sidebar();
        // A fresh window starts on home, so home stands for the selected row and notes for an
        // unselected one.
        SidebarItem* home = sidebar->item(SidebarSection::home);
        SidebarItem* notes = sidebar->item(SidebarSection::notes);
        QVERIFY(home->isSelected());
        QCOMPARE(home->titleLabel()->font().weight(), QFont::Bold);
        QVERIFY(home->icon()->isBold());
        QCOMPARE(home->icon()->color(), Theme::ink);
        QCOMPARE(notes->titleLabel()->font().weight(), QFont::DemiBold);
        QVERIFY(!notes->icon()->isBold());
        QCOMPARE(notes->icon()->color(), Theme::inkSoft);
        // An unselected row's title is ink at 0.88, a different colour from its icon's inkSoft.
        QCOMPARE(notes->titleLabel()->color(), Theme::ink.at(0.88));
    }

    void onlyTheNotesRowCountsTheNotes()
    {
        WindowFixture fixture;
        Sidebar* sidebar = fixture.window.sidebar();
        // With no notes the badge is absent, not zero.
        QCOMPARE(sidebar->item(SidebarSection::notes)->badge(), std::nullopt);
        for (const char* text : {"one", "two", "three"})
            fixture.notes.addNote(QString::fromLatin1(text), std::nullopt, std::nullopt);
        // The notes were added to the store after the window was built, and no events are
        // processed in between, so the badge has to follow the store at once.
        QCOMPARE(sidebar->item(SidebarSection::notes)->badge(), 3);
        // The window is never shown in this test, so isVisible() would be false. isVisibleTo()
        // asks whether the label would show if the sidebar did.
        QVERIFY(sidebar->item(SidebarSection::notes)->badgeLabel()->isVisibleTo(sidebar));
        QCOMPARE(sidebar->item(SidebarSection::notes)->badgeLabel()->text(), QStringLiteral("3"));
        for (SidebarSection section : SidebarSections::all()) {
            if (section != SidebarSection::notes)
                QCOMPARE(sidebar->item(section)->badge(), std::nullopt);
        }
        fixture.notes.removeAll();
        QCOMPARE(sidebar->item(SidebarSection::notes)->badge(), std::nullopt);
    }

    void clickingARowBuildsAFreshPage()
    {
        WindowFixture fixture;
        ControlView& window = fixture.window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SidebarItem* history = window.sidebar()->item(SidebarSection::history);
        // The empty middle of the row takes the click too.
        QTest::mouseClick(history, Qt::LeftButton, {}, QPoint(history->width() * 2 / 3, history->height() / 2));
        QCOMPARE(window.section(), SidebarSection::history);
        QCOMPARE(window.currentPage()->objectName(), QStringLiteral("page-history"));
        // A QPointer becomes null when its widget is destroyed, which lets the test see the old
        // page go without touching freed memory.
        QPointer<QWidget> firstHistory = window.currentPage();
        QTest::mouseClick(window.sidebar()->item(SidebarSection::home), Qt::LeftButton);
        QTest::mouseClick(history, Qt::LeftButton);
        // History is opened, left and opened again, and the second visit must not bring back the
        // first page.
        QVERIFY(window.currentPage() != firstHistory.data());
        // Widgets released with deleteLater() wait for this event. Sending it here destroys them
        // without running an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstHistory.isNull());
        QVERIFY(!window.sidebar()->item(SidebarSection::home)->isSelected());
        QVERIFY(history->isSelected());
    }

    void hoveringFillsOnlyUnselectedRows()
    {
        WindowFixture fixture;
        // Reduced motion removes the fade, so the hover amount can be read straight after each
        // event.
        fixture.reduceMotion.setOn(true);
        ControlView& window = fixture.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SidebarItem* notes = window.sidebar()->item(SidebarSection::notes);
        // The events are sent to the row directly, so the test doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(notes, &enter);
        QVERIFY(notes->isHovering());
        // Without motion the fill is there at once.
        QCOMPARE(notes->hoverAmount(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(notes, &leave);
        QCOMPARE(notes->hoverAmount(), 0.0);
    }

    void aNarrowWindowKeepsTheSidebarWidth()
    {
        WindowFixture fixture;
        ControlView& window = fixture.window;
        window.resize(ControlView::minimumContent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.sidebar()->width(), 248);
        // The page area takes all the width that the sidebar's 248 leaves, with no gap between
        // them.
        QCOMPARE(window.pageArea()->width(), ControlView::minimumContent.width() - 248);
        window.resize(1180, 760);
        // The new size may reach the layout only after some events, so this comparison is retried.
        QTRY_COMPARE(window.sidebar()->width(), 248);
        ControlPagesFixture::render(window, QStringLiteral("control-window-wide"));
    }

    void theFooterNamesWhereDictationRuns_data()
    {
        QTest::addColumn<DictationMode>("mode");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("on device") << DictationMode::onDevice << QStringLiteral("lock.shield.fill")
                                   << QStringLiteral("On-device · private by design");
        QTest::newRow("fast") << DictationMode::fast << QStringLiteral("bolt.fill")
                              << QStringLiteral("Fast mode · cloud refinement");
    }

    void theFooterNamesWhereDictationRuns()
    {
        QFETCH(DictationMode, mode);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        // The line is worked out from the mode alone, so both modes can be checked without a
        // window.
        const SidebarFooter::PrivacyLine line = SidebarFooter::privacyLine(mode);
        QCOMPARE(line.symbol, symbol);
        QCOMPARE(line.text, text);
        WindowFixture fixture;
        // The fixture is not given the row's mode, so its footer shows the on-device line in both
        // rows.
        QCOMPARE(
            fixture.window.sidebar()->footer()->textLabel()->text(), QStringLiteral("On-device · private by design"));
        // The accessible name is a full sentence, without the dot that separates the parts of the
        // visible text.
        QCOMPARE(fixture.window.sidebar()->footer()->accessibleName(),
            QStringLiteral("On-device, private by design. Your voice stays on this computer."));
    }
};

QTEST_MAIN(TestControlView)
#include "TestControlView.moc"
