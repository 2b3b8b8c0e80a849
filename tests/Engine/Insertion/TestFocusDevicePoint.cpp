#include "Engine/Insertion/FocusInspector.h"
#include "support/StartupEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// Screens scaled by two: logical points become device pixels for accessibility.
const StartupEnvironment screensScaledByTwo {{"QT_SCALE_FACTOR", "2"}};

} // namespace

class TestFocusDevicePoint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaledScreenDoublesTheDistanceFromItsOrigin()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        const QPoint origin = screen->geometry().topLeft();
        QCOMPARE(FocusInspector::devicePoint(origin + QPoint(100, 100)), origin + QPoint(200, 200));
    }
};

QTEST_MAIN(TestFocusDevicePoint)
#include "TestFocusDevicePoint.moc"
