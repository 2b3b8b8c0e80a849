/*
 * Checks the first size, the placement and the closing of a ControlWindow that is built without
 * any services. The size and placement tests call static functions with made-up screens, so their
 * results don't depend on the machine's displays. The closing test shows a real window and can
 * save a picture of it.
 */
#include "App/ControlWindow.h"

#include <QDir>
#include <QTest>

class TestControlWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFirstSizeFollowsTheScreenWithinBounds_data()
    {
        QTest::addColumn<std::optional<QRect>>("visible");
        QTest::addColumn<QSize>("size");
        // The size stays between 960x620 and 1180x760 in these rows, and without a screen it is
        // 1180x740.
        QTest::newRow("large screen: both maxima") << std::optional<QRect>(QRect(0, 0, 1440, 875)) << QSize(1180, 760);
        QTest::newRow("small screen: both minima") << std::optional<QRect>(QRect(0, 0, 1024, 640)) << QSize(960, 620);
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(1180, 740);
    }

    void theFirstSizeFollowsTheScreenWithinBounds()
    {
        QFETCH(std::optional<QRect>, visible);
        QFETCH(QSize, size);
        QCOMPARE(ControlWindow::initialSize(visible), size);
    }

    void aWindowOffEveryScreenIsMovedBack_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("still touching a screen") << QRect(1200, 700, 1000, 700) << QRect(1200, 700, 1000, 700);
        // The frame lies wholly right of the 1280-wide screen, so x becomes 1280 - 1000 = 280
        // while y is kept.
        QTest::newRow("left on an unplugged screen") << QRect(1500, 100, 1000, 700) << QRect(280, 100, 1000, 700);
        QTest::newRow("larger than the screen") << QRect(-3000, -2000, 1600, 900) << QRect(0, 0, 1280, 800);
    }

    void aWindowOffEveryScreenIsMovedBack()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        const QRect screen(0, 0, 1280, 800);
        QCOMPARE(ControlWindow::onScreenFrame(frame, {screen}, screen), placed);
    }

    void closingOnlyHidesTheWindow()
    {
        ControlWindow window;
        QCOMPARE(window.minimumSize(), ControlWindow::minimumContent);
        QCOMPARE(window.windowTitle(), QStringLiteral("mirvane"));
        window.bringToFront();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Closing must leave the object usable, because the same window is brought to the front
        // again below.
        window.close();
        QVERIFY(!window.isVisible());
        window.bringToFront();
        QVERIFY(window.isVisible());
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("controlPageArea")));
        // A picture is kept only when this variable names a directory, which is created if needed.
        const QString renders = qEnvironmentVariable("MIRVANE_RENDER_DIR");
        if (!renders.isEmpty()) {
            QDir().mkpath(renders);
            window.grab().save(renders + QStringLiteral("/control-window.png"));
        }
    }
};

QTEST_MAIN(TestControlWindow)
#include "TestControlWindow.moc"
