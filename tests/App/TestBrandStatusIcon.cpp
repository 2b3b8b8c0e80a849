/*
 * Checks that the tray icon stands out from the panel behind it. Each data row gives what is known
 * of the panel, the desktop's preference and the colour really behind the icon. The test draws the
 * idle and the recording icon on that colour and requires a contrast of at least 3:1 from the
 * strongest pixel of each.
 */
#include "App/BrandStatusIcon.h"

#include "support/Legibility.h"
#include "support/Screenshots.h"

#include <QPainter>
#include <QTest>

// Lets the type travel through the QVariant that holds test data.
Q_DECLARE_METATYPE(TrayPanel::Colours)

// The status item's mark reads on the panel it sits in, dark or light, idle and recording.
class TestBrandStatusIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOnThePanel_data()
    {
        QTest::addColumn<TrayPanel::Colours>("panel");
        QTest::addColumn<bool>("desktopPrefersDark");
        QTest::addColumn<QColor>("behind");
        const QColor gnomeBar(0x1d, 0x1d, 0x1d);
        const QColor breezeDark(0x31, 0x36, 0x3b);
        const QColor lightPanel(0xf6, 0xf5, 0xf4);
        const QColor xfceLight(0xe8, 0xe8, 0xe7);
        // In the rows with a seen panel the desktop preference contradicts it, so an icon coloured
        // by the preference alone would be at risk of failing.
        QTest::newRow("dark panel seen") << TrayPanel::Colours {{}, gnomeBar} << false << gnomeBar;
        QTest::newRow("Breeze dark panel seen") << TrayPanel::Colours {{}, breezeDark} << false << breezeDark;
        QTest::newRow("light panel seen") << TrayPanel::Colours {{}, lightPanel} << true << lightPanel;
        QTest::newRow("light Xfce panel seen") << TrayPanel::Colours {{}, xfceLight} << true << xfceLight;
        QTest::newRow("dark panel naming its ink")
            << TrayPanel::Colours {QColor(0xee, 0xee, 0xec), gnomeBar} << false << gnomeBar;
        // Here the preference is the only input, and the icon is judged on a panel colour typical
        // of it.
        QTest::newRow("unseen panel of a dark desktop") << TrayPanel::Colours {} << true << gnomeBar;
        QTest::newRow("unseen panel of a light desktop") << TrayPanel::Colours {} << false << lightPanel;
    }

    void readsOnThePanel()
    {
        QFETCH(TrayPanel::Colours, panel);
        QFETCH(bool, desktopPrefersDark);
        QFETCH(QColor, behind);
        const QIcon idle = BrandStatusIcon::icon(
            BrandStatusIcon::idleColour(panel, desktopPrefersDark), BrandStatusIcon::symbolicName);
        // A host that looks the mark up by name recolours it; the pixels are for the others.
        QCOMPARE(idle.name(), BrandStatusIcon::symbolicName);
        // The recording colour takes no account of the panel, so this one colour has to pass on
        // the dark and the light rows alike.
        const QIcon recording = BrandStatusIcon::icon(BrandStatusIcon::recordingColour);
        // Makes the row's name fit for a screenshot name, as in "tray-idle-dark-panel-seen".
        const QString row = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        // Graphics need 3:1 against what they stand on.
        QVERIFY2(strongest(idle, behind, QStringLiteral("tray-idle-") + row) >= 3.0, "idle");
        QVERIFY2(strongest(recording, behind, QStringLiteral("tray-recording-") + row) >= 3.0, "recording");
    }

private:
    // The strongest contrast of the drawn icon's pixels over the panel colour.
    static double strongest(const QIcon& icon, const QColor& panel, const QString& shot)
    {
        QImage slot(36, 36, QImage::Format_ARGB32);
        // The opaque fill means that translucent icon pixels are measured as blended with the
        // panel.
        slot.fill(panel);
        QPainter painter(&slot);
        icon.paint(&painter, slot.rect());
        painter.end();
        Screenshots::save(slot.scaled(144, 144), shot);
        // 1 is the contrast of a colour with itself, so an icon that draws nothing stays at 1 and
        // fails.
        double best = 1;
        for (int y = 0; y < slot.height(); ++y) {
            for (int x = 0; x < slot.width(); ++x)
                best = std::max(best, Legibility::contrast(slot.pixelColor(x, y), panel));
        }
        return best;
    }
};

QTEST_MAIN(TestBrandStatusIcon)
#include "TestBrandStatusIcon.moc"
