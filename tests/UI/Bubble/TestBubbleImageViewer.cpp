/*
 * Checks the image viewer at two levels: as a window reached through static calls, where a second
 * show replaces the first panel and Escape hides the current one, and as a bare content view whose
 * frame, button and caption must keep their margins when it is resized. Both parts use one
 * flat-coloured picture made in memory; no file is written at the /tmp paths.
 */
#include "UI/Bubble/BubbleImageViewer.h"

#include "BubbleShots.h"
#include "UI/Bubble/BubbleImageViewerContentView.h"
#include "UI/Bubble/BubbleImageViewerPanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>

class TestBubbleImageViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneViewerAtATime()
    {
        BubbleImageViewer::show(picture(), QStringLiteral("/tmp/a.png"), nullptr, QStringLiteral("First"));
        QPointer<BubbleImageViewerPanel> first = BubbleImageViewer::panel();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("First"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of slack, because QRect::center() rounds to whole pixels for both rectangles.
        QVERIFY(std::abs(first->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(std::abs(first->geometry().center().y() - area.center().y()) <= 1);

        BubbleImageViewer::show(picture(), QStringLiteral("/tmp/b.png"), nullptr, QString());
        // The replaced panel may be deleted, which clears the QPointer, or merely hidden; either
        // passes.
        QVERIFY(!first || !first->isVisible());
        BubbleImageViewerPanel* second = BubbleImageViewer::panel();
        QVERIFY(second != first);
        // An empty title falls back to a default window title and hides the caption.
        QCOMPARE(second->windowTitle(), QStringLiteral("Image note"));
        auto* content = second->findChild<BubbleImageViewerContentView*>();
        QCOMPARE(content->accessibleName(), QStringLiteral("Note image"));
        QVERIFY(content->captionLabel().isHidden());
        QCOMPARE(content->filePath(), QStringLiteral("/tmp/b.png"));

        QTest::keyClick(second, Qt::Key_Escape);
        QVERIFY(!second->isVisible());
        // Closing hides the panel but leaves it registered as the current one.
        QCOMPARE(BubbleImageViewer::panel(), second);
    }

    void marginsHoldAtAnySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(760, 560);
        QTest::newRow("smallest") << QSize(380, 280);
    }

    void marginsHoldAtAnySize()
    {
        QFETCH(QSize, size);
        BubbleImageViewerContentView content(picture(), QStringLiteral("/tmp/a.png"), QStringLiteral("Whiteboard"));
        content.resize(size);
        content.show();
        QCOMPARE(content.imageFrame(), QRect(18, 18, size.width() - 36, size.height() - 36 - 44));
        const QRect button = content.openButton().geometry();
        // QRect::right() is left + width - 1, so adding 1 gives the true edge.
        QCOMPARE(button.right() + 1, size.width() - 18);
        QCOMPARE(button.bottom() + 1, size.height() - 18);
        // The caption starts at the 18 margin and ends 18 before the button, hence the width of
        // button.x() - 36.
        QCOMPARE(content.captionLabel().geometry(), QRect(18, button.y(), button.x() - 36, button.height()));
        if (size.width() == 760) {
            keepShot(content, QStringLiteral("bubble-image-viewer"));
        }
    }

private:
    static QImage picture()
    {
        QImage image(QSize(400, 240), QImage::Format_ARGB32);
        image.fill(QColor(70, 120, 170));
        return image;
    }
};

QTEST_MAIN(TestBubbleImageViewer)
#include "TestBubbleImageViewer.moc"
