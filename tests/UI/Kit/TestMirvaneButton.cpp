/*
 * Checks a button in two layers. Style objects are asked directly for the look of a given state,
 * with exact colours, sizes and timings; then real buttons are put into a state, drawn at double
 * scale and compared with the look they report. All drawing goes through one render helper, which
 * sets the state, ends the running transition and takes the image and look together. Buttons with
 * a state to set live in one shared window, which must be active for focus to work. The last test
 * saves sheets of all combinations and is skipped when no folder is set.
 */
#include "UI/Kit/MirvaneButton.h"
#include "UI/Theme/Theme.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTest>

// Lets these types be stored in QVariant, which the data columns below need.
Q_DECLARE_METATYPE(MirvaneButtonVariant)
Q_DECLARE_METATYPE(MirvaneButtonSize)
Q_DECLARE_METATYPE(ThemeColor)

using V = MirvaneButtonVariant;
using S = MirvaneButtonSize;

namespace {

// One table for the rendered tests and the sheets. The names become row tags, and the order sets
// the rows of a sheet; a variant missing here is not drawn by either.
const QList<std::pair<V, const char*>> variants {{V::primary, "primary"}, {V::primaryDestructive, "primaryDestructive"},
    {V::warm, "warm"}, {V::secondary, "secondary"}, {V::quiet, "quiet"}, {V::icon, "icon"},
    {V::destructive, "destructive"}, {V::chip, "chip"}, {V::chipSelected, "chipSelected"}, {V::hudIcon, "hudIcon"},
    {V::row, "row"}, {V::monoPrimary, "monoPrimary"}, {V::monoSecondary, "monoSecondary"}};

// These variants get no text, and their free area is probed at another place. destructive is one
// of them, while primaryDestructive carries a label.
bool isIconVariant(V variant)
{
    return variant == V::icon || variant == V::destructive || variant == V::hudIcon;
}

// `top` laid over `bottom`.
QColor over(const QColor& bottom, const QColor& top)
{
    // The opacity is the top colour's own alpha, and the bottom is taken as opaque. A fully clear
    // top returns the bottom unchanged, which is how a look without hover fill passes through.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    // Alpha is left out: the compared colours come from images filled with an opaque background.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Failure messages print the number: 0 is resting, 1 hovered, 2 pressed.
enum class Shown { resting, hovered, pressed, focused, disabled };

// The pointer moves onto the button, as the window system reports it.
void hover(MirvaneButton& button, const QPoint& at)
{
    // Delivered directly to the button with no mouse button held, so the real pointer plays no
    // part.
    QMouseEvent move(QEvent::MouseMove, at, button.mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(&button, &move);
}

// The look is stored with the image because it changes with the state: read later, after the
// release, it would no longer describe the picture.
struct Drawn
{
    QImage image;
    MirvaneButtonLook look;
};

// A button in one state, drawn onto a background of `background`, with the look it had.
Drawn render(MirvaneButton& button, Shown shown, const QColor& background)
{
    const QPoint centre = button.rect().center();
    switch (shown) {
    case Shown::resting:
        break;
    case Shown::hovered:
        hover(button, centre);
        break;
    case Shown::pressed:
        // A press happens with the pointer on the button, so the hover state has to be set first.
        hover(button, centre);
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        break;
    case Shown::focused:
        button.setFocus(Qt::TabFocusReason);
        break;
    case Shown::disabled:
        button.setEnabled(false);
        break;
    }
    // Jumps to the end of the transition; otherwise the image could catch a colour halfway between
    // two states.
    button.finishTransition();
    QImage image(button.size() * 2, QImage::Format_ARGB32_Premultiplied);
    // The image has twice the pixels, but the painter keeps working in logical coordinates.
    // Whoever reads pixels from it has to double the position.
    image.setDevicePixelRatio(2);
    image.fill(background);
    QPainter painter(&image);
    button.render(&painter, {}, {}, QWidget::DrawChildren);
    painter.end();
    const MirvaneButtonLook look = button.drawnLook();
    // Undoes the press once image and look are taken. Hover, focus and the disabled state stay, so
    // callers use a new button for each state.
    if (shown == Shown::pressed)
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
    return {image, look};
}

// A point inside the shape where no label is drawn.
QPoint fillProbe(const MirvaneButton& button)
{
    // The resting look is enough, as padding and radius are wanted here and not colours.
    const MirvaneButtonLook look = button.buttonStyle().look({});
    // Stays in the strip between the edge and the label. A regular primary has padding 14 and
    // radius 9, so x is the margin + 14 / 2 + 1 = margin + 8. A row has no padding, so its radius
    // of 9 counts: margin + 4 + 1. An icon button is probed close to its edge, since the icon sits
    // in the middle: for radius 9 at margin + 4 + 2.
    const int x = isIconVariant(button.buttonStyle().variant)
        ? MirvaneButton::outerMargin + int(look.cornerRadius) / 2 + 2
        : MirvaneButton::outerMargin + int(std::max(look.horizontalPadding, look.cornerRadius)) / 2 + 1;
    // Doubled from logical coordinates to pixels of the rendered image.
    return QPoint(x, button.height() / 2) * 2;
}

} // namespace

class TestMirvaneButton : public QObject
{
    Q_OBJECT

private:
    QWidget m_window;

    // Returns a shown button of its natural size. It is a child of the window, but callers hold it
    // in a unique_ptr; deleting it takes it out of the window, so it is not freed twice.
    MirvaneButton* make(V variant, S size)
    {
        auto* button
            = new MirvaneButton(isIconVariant(variant) ? QString() : QStringLiteral("Save"), variant, size, &m_window);
        if (variant == V::row)
            button->setText(QStringLiteral("A row of the list"));
        // Keeps hover and press from moving or scaling the shape, so the probed point stays at the
        // same place in each state.
        button->setReduceMotion(true);
        button->resize(button->sizeHint());
        button->show();
        return button;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_window.resize(400, 200);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // A button takes keyboard focus only in an active window, so the tests wait for that once,
        // before the first of them.
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
    }

    // The cases the kit is known by.
    void disabledPrimary()
    {
        // The state lists enabled, hovered, focused and pressed, and further down also reduce
        // motion. Here the pointer is on a disabled button: hover fill, lift and shadow must stay
        // off, while the colours remain and the opacity of 0.46 dims them.
        const MirvaneButtonLook look = MirvaneButtonStyle {V::primary, S::regular}.look({false, true, false, false});
        QVERIFY(look.foreground == FixedColor::white);
        QVERIFY(look.baseFill == Theme::forestFill);
        QCOMPARE(look.opacity, 0.46);
        QVERIFY(look.border == Theme::forest.at(0.3));
        QCOMPARE(look.shadow.opacity, 0.0);
        QCOMPARE(look.hoverFill.opacity, 0.0);
        QCOMPARE(look.offsetY, 0.0);
        QCOMPARE(look.scale, 1.0);
    }

    void focusedQuietWithThePointerOutside()
    {
        const MirvaneButtonLook look = MirvaneButtonStyle {V::quiet, S::regular}.look({true, false, true, false});
        QVERIFY(look.foreground == Theme::forest);
        // Focus alone brings up the hover fill, so keyboard users see the same highlight, together
        // with a border of 2.
        QVERIFY(look.hoverFill == Theme::ink.at(0.085));
        QVERIFY(look.border == Theme::forestBright);
        QCOMPARE(look.borderWidth, 2.0);
    }

    void pressedMonoPrimaryAndRow()
    {
        const MirvaneButtonLook mono = MirvaneButtonStyle {V::monoPrimary, S::regular}.look({true, true, false, true});
        // A press is weaker than hover: the fill drops from 0.14 to 0.06, and the button shrinks
        // to 0.975 instead of growing to 1.012 and moving up by one.
        QVERIFY(mono.hoverFill == Theme::surface.at(0.06));
        QCOMPARE(mono.scale, 0.975);
        QCOMPARE(mono.offsetY, 0.0);
        const MirvaneButtonLook hovered
            = MirvaneButtonStyle {V::monoPrimary, S::regular}.look({true, true, false, false});
        QVERIFY(hovered.hoverFill == Theme::surface.at(0.14));
        QCOMPARE(hovered.scale, 1.012);
        QCOMPARE(hovered.offsetY, -1.0);

        const MirvaneButtonStyle row {V::row, S::regular};
        const MirvaneButtonLook pressedRow = row.look({true, true, false, true});
        QVERIFY(pressedRow.hoverFill == Theme::ink.at(0.08));
        QCOMPARE(pressedRow.scale, 1.0);
        // A row does not answer to hover at all. It fills when pressed, keeps its size and changes
        // without a transition.
        QVERIFY(row.look({true, true, false, false}).hoverFill == FixedColor::clear);
        QCOMPARE(row.transitionSeconds({true, true, false, false}, {true, true, false, true}), 0.0);
    }

    void reduceMotion()
    {
        const MirvaneButtonStyle style {V::primary, S::regular};
        const MirvaneButtonLook look = style.look({true, true, false, false, true});
        QCOMPARE(look.scale, 1.0);
        QCOMPARE(look.offsetY, 0.0);
        // Shadow and fill still answer to hover; what goes away is the movement, and with it the
        // time of the transition.
        QVERIFY(look.shadow == Theme::forest.at(0.28));
        QCOMPARE(look.shadowRadius, 5.0);
        QVERIFY(look.hoverFill == FixedColor::white.at(0.09));
        QCOMPARE(style.transitionSeconds({}, {true, true, false, false, true}), 0.0);
        QCOMPARE(style.transitionSeconds({}, {true, true, false, false, false}), 0.14);
        // Members left out keep their defaults, so this goes from hovered to pressed, which is
        // faster than the 0.14 into hover.
        QCOMPARE(style.transitionSeconds({true, true}, {true, true, false, true}), 0.09);
    }

    void geometry_data()
    {
        QTest::addColumn<MirvaneButtonVariant>("variant");
        QTest::addColumn<MirvaneButtonSize>("size");
        QTest::addColumn<double>("minimumWidth");
        QTest::addColumn<double>("minimumHeight");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("radius");
        QTest::newRow("regular primary") << V::primary << S::regular << 0.0 << 34.0 << 14.0 << 9.0;
        QTest::newRow("compact secondary") << V::secondary << S::compact << 0.0 << 28.0 << 10.0 << 7.0;
        QTest::newRow("regular icon") << V::icon << S::regular << 34.0 << 34.0 << 0.0 << 9.0;
        QTest::newRow("compact icon") << V::icon << S::compact << 28.0 << 28.0 << 0.0 << 7.0;
        // A radius of half the height of 26 makes the ends round.
        QTest::newRow("chip") << V::chip << S::compact << 0.0 << 26.0 << 10.0 << 13.0;
        QTest::newRow("hud icon") << V::hudIcon << S::regular << 24.0 << 24.0 << 0.0 << 7.0;
        QTest::newRow("row") << V::row << S::regular << 0.0 << 0.0 << 0.0 << 9.0;
    }

    void geometry()
    {
        QFETCH(MirvaneButtonVariant, variant);
        QFETCH(MirvaneButtonSize, size);
        QFETCH(double, minimumWidth);
        QFETCH(double, minimumHeight);
        QFETCH(double, padding);
        QFETCH(double, radius);
        // An empty state means the defaults, the look of a button at rest.
        const MirvaneButtonLook look = MirvaneButtonStyle {variant, size}.look({});
        QCOMPARE(look.minimumWidth, minimumWidth);
        QCOMPARE(look.minimumHeight, minimumHeight);
        QCOMPARE(look.horizontalPadding, padding);
        QCOMPARE(look.cornerRadius, radius);
        // An icon button without a label is exactly its minimum square.
        if (variant == V::icon) {
            MirvaneButton button(variant, size);
            // The extra 8 is the margin around the shape, so a regular icon button asks for 34 + 8
            // = 42 each way.
            QCOMPARE(button.sizeHint(), QSize(int(minimumWidth), int(minimumHeight)) + QSize(8, 8));
        }
    }

    // Every variant and size, drawn: the fill at a point without label, resting, hovered and
    // pressed, composited over the window's paper.
    void renderedFill_data()
    {
        QTest::addColumn<MirvaneButtonVariant>("variant");
        QTest::addColumn<MirvaneButtonSize>("size");
        for (const auto& [variant, name] : variants) {
            // The format gives tags such as "primary regular", by which a single case can be run.
            QTest::addRow("%s regular", name) << variant << S::regular;
            QTest::addRow("%s compact", name) << variant << S::compact;
        }
    }

    void renderedFill()
    {
        QFETCH(MirvaneButtonVariant, variant);
        QFETCH(MirvaneButtonSize, size);
        const QColor paper = Theme::paper.resolved(ThemeAppearance::light);
        for (Shown shown : {Shown::resting, Shown::hovered, Shown::pressed}) {
            // Replaced in each round, since hover from the round before would still be set.
            std::unique_ptr<MirvaneButton> button(make(variant, size));
            const auto [image, look] = render(*button, shown, paper);
            // Stacks the layers in painting order: paper, base fill, hover fill. The colours come
            // from the look the button reported, so this checks that the painting agrees with the
            // look; the values themselves are pinned by the tests above.
            const QColor expected = over(over(paper, look.baseFill.resolved(ThemeAppearance::light)),
                look.hoverFill.resolved(ThemeAppearance::light));
            const QColor seen = image.pixelColor(fillProbe(*button));
            if (!near(seen, expected))
                QFAIL(qPrintable(QStringLiteral("state %1: drawn %2, expected %3")
                                     .arg(int(shown))
                                     .arg(seen.name(), expected.name())));
        }
    }

    // The hover fill shows while hovered and changes again while pressed.
    void hoverAndPressChangeTheDrawnFill()
    {
        const QColor paper = Theme::paper.resolved(ThemeAppearance::light);
        // Three buttons, because one that was hovered does not go back to rest.
        std::unique_ptr<MirvaneButton> resting(make(V::secondary, S::regular));
        std::unique_ptr<MirvaneButton> hovered(make(V::secondary, S::regular));
        std::unique_ptr<MirvaneButton> pressed(make(V::secondary, S::regular));
        const QColor a = render(*resting, Shown::resting, paper).image.pixelColor(fillProbe(*resting));
        const QColor b = render(*hovered, Shown::hovered, paper).image.pixelColor(fillProbe(*hovered));
        const QColor c = render(*pressed, Shown::pressed, paper).image.pixelColor(fillProbe(*pressed));
        // A tolerance of 1 rules out mere rounding: the fills have to differ visibly in at least
        // one channel.
        QVERIFY(!near(a, b, 1));
        QVERIFY(!near(b, c, 1));
        QVERIFY(hovered->isHovering());
    }

    // Screenshots of every variant in every state, for a person to look at.
    void shots()
    {
        const QString folder = Screenshots::folder();
        if (folder.isEmpty())
            QSKIP("MIRVANE_SHOTS is not set");
        const QList<Shown> states {Shown::resting, Shown::hovered, Shown::pressed, Shown::focused, Shown::disabled};
        for (ThemeAppearance appearance : {ThemeAppearance::light, ThemeAppearance::dark}) {
            Theme::setApplicationAppearance(appearance);
            for (S size : {S::regular, S::compact}) {
                const int cellWidth = 170;
                const int cellHeight = 50;
                // Five states by thirteen variants at 170 by 50 give 850 by 650, so the sheet has
                // 1700 by 1300 pixels.
                QImage sheet(QSize(cellWidth * states.size(), cellHeight * variants.size()) * 2,
                    QImage::Format_ARGB32_Premultiplied);
                sheet.setDevicePixelRatio(2);
                const QColor background = variants.isEmpty() ? QColor() : Theme::paper.resolved(appearance);
                sheet.fill(background);
                QPainter painter(&sheet);
                for (int row = 0; row < variants.size(); ++row) {
                    for (int column = 0; column < states.size(); ++column) {
                        const V variant = variants[row].first;
                        std::unique_ptr<MirvaneButton> button(make(variant, size));
                        // Turned back on so that the sheets show the lift and scale too; the end
                        // of the transition is still reached at once when rendering.
                        button->setReduceMotion(false);
                        if (isIconVariant(variant))
                            button->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
                        // The hudIcon variant is put on a dark ground in both appearances; the
                        // others stand on paper.
                        const QImage cell
                            = render(*button, states[column], variant == V::hudIcon ? QColor(30, 32, 31) : background)
                                  .image;
                        // The cell image carries its own scale of 2, so it is drawn at its logical
                        // size, inset by 8 and 4 within the cell.
                        painter.drawImage(QPoint(column * cellWidth + 8, row * cellHeight + 4), cell);
                    }
                }
                // Ends painting before the image is saved and before the painter's target goes
                // away.
                painter.end();
                const QString name
                    = QStringLiteral("buttons-%1-%2.png")
                          .arg(appearance == ThemeAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                              size == S::regular ? QStringLiteral("regular") : QStringLiteral("compact"));
                QVERIFY(sheet.save(QDir(folder).filePath(name)));
            }
        }
        // The appearance belongs to the whole application, and this class has no cleanup that
        // would put it back.
        Theme::setApplicationAppearance(ThemeAppearance::light);
    }
};

QTEST_MAIN(TestMirvaneButton)
#include "TestMirvaneButton.moc"
