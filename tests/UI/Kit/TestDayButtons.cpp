/*
 * Drives the kit's small controls through events and setters, then reads back their colours, sizes
 * and texts. The button is also rendered into a transparent image to measure how strongly it is
 * painted. The tests share no state. For the segmented switch and the microphone toggle they pin
 * who holds the state: the owner decides the selection, and the toggle keeps its idle tooltip
 * while it listens.
 */
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayMicButton.h"
#include "UI/Kit/DaySegmented.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPushButton>
#include <QTest>

// The kit's small controls: the text button, the segmented switch and the microphone toggle.
class TestDayButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonSizeAndLook()
    {
        DayButton button(QStringLiteral("i"), DayButton::Style::chip, QString(), [] {});
        QCOMPARE(button.sizeHint(), QSize(34, 28));
        // Half the height of 28, so the ends of the chip are half circles.
        QCOMPARE(button.cornerRadius(), 14.0);
        // Sent straight to the button, so the hover look does not depend on where the real pointer
        // is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(button.titleColor(), BubbleTheme::accentBright());
        // The button is still hovered here: the new style must replace both the colour and the
        // radius of the chip.
        button.setStyle(DayButton::Style::primary);
        QCOMPARE(button.titleColor(), BubbleTheme::onAccent());
        QCOMPARE(button.cornerRadius(), 8.0);
    }

    // The dimmed look is painted by the button itself, so it holds inside a parent that fades.
    void dimmedInsideAFadingParent()
    {
        QWidget parent;
        parent.resize(80, 28);
        auto* fade = new QGraphicsOpacityEffect(&parent);
        fade->setOpacity(1.0);
        parent.setGraphicsEffect(fade);
        auto* button = new DayButton(QStringLiteral("Save"), DayButton::Style::primary, QString(), {}, &parent);
        button->setGeometry(0, 0, 80, 28);
        QCOMPARE(button->intrinsicWidth(), button->sizeHint().width());
        // Renders afresh at each call and returns the alpha at a point left of the label, halfway
        // down the 28 pixels. The transparent start makes that alpha the button's own.
        const auto fillAlpha = [&] {
            QImage image(parent.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(6, 14).alphaF();
        };
        const double full = fillAlpha();
        button->setOpacity(0.4);
        QCOMPARE(button->opacity(), 0.4);
        // Compared with the full value measured before, so the check holds even if the fill is not
        // quite opaque.
        QVERIFY(qAbs(fillAlpha() - 0.4 * full) < 0.02);
    }

    void segmentsLeaveTheChoiceToTheOwner()
    {
        DaySegmented empty({}, true);
        // Without segments a width of 4 is left, and there is no button to click.
        QCOMPARE(empty.sizeHint().width(), 4);
        QVERIFY(empty.buttons().isEmpty());

        DaySegmented segmented({QStringLiteral("Notes"), QStringLiteral("Day")}, true);
        QList<int> picked;
        segmented.onSelect = [&](int index) { picked << index; };
        segmented.resize(120, 24);
        QTest::mouseClick(segmented.buttons().at(1), Qt::LeftButton);
        QCOMPARE(picked, QList<int>({1}));
        // The click reports index 1 through onSelect but changes nothing itself; the owner has to
        // apply the choice.
        QCOMPARE(segmented.selected(), 0);
        QCOMPARE(segmented.buttons().at(1)->text(), QStringLiteral("DAY"));
    }

    void micListening()
    {
        DayMicButton mic(QStringLiteral("Dictate into the journal"), [] {});
        mic.setListening(true);
        QCOMPARE(mic.symbol(), QStringLiteral("waveform"));
        QCOMPARE(mic.toolTip(), QStringLiteral("Listening — click to stop"));
        QCOMPARE(mic.tint(), BubbleTheme::accentBright());
        // Repeating the same state must not overwrite the remembered idle tooltip, which has to
        // come back once listening ends.
        mic.setListening(true);
        QCOMPARE(mic.symbol(), QStringLiteral("waveform"));
        mic.setListening(false);
        QCOMPARE(mic.symbol(), QStringLiteral("mic"));
        QCOMPARE(mic.toolTip(), QStringLiteral("Dictate into the journal"));
        QCOMPARE(mic.tint(), BubbleTheme::secondaryText());
    }
};

QTEST_MAIN(TestDayButtons)
#include "TestDayButtons.moc"
