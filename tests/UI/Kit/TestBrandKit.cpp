/*
 * Checks fonts, the small caption, the brand tile and the photo card by drawing widgets into
 * images and comparing single pixels with theme colours. Widgets are painted onto a known
 * background without ever being shown, so what they leave unpainted can be told apart. The
 * application appearance is shared state: tests that need the dark look set it before grabbing,
 * and it goes back to light after each test. The last test writes picture sheets and is skipped
 * when no folder is set.
 */
#include "UI/Kit/BrandMark.h"
#include "UI/Kit/CardPhotoBackground.h"
#include "UI/Kit/Eyebrow.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QPainter>
#include <QTest>

namespace {

QImage grabOnto(QWidget& widget, const QColor& background)
{
    // Premultiplied ARGB is the format QPainter blends into most directly.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    // DrawChildren alone leaves out the widget's window background, so the given colour stays
    // visible wherever the widget paints nothing.
    widget.render(&painter, {}, {}, QWidget::DrawChildren);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    // Compares channel by channel and ignores alpha. The tolerance takes up rounding in blending
    // and the steps of a gradient.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `top` at `opacity` laid over `bottom`.
QColor over(const QColor& bottom, const QColor& top, double opacity)
{
    // The bottom is taken as opaque. Black at 0.58 over a channel of 1.0 gives 0 * 0.58 + 1.0 *
    // 0.42 = 0.42.
    return QColor::fromRgbF(float(top.redF() * opacity + bottom.redF() * (1 - opacity)),
        float(top.greenF() * opacity + bottom.greenF() * (1 - opacity)),
        float(top.blueF() * opacity + bottom.blueF() * (1 - opacity)));
}

// Both the check for shipped photos and the picture sheet run through this list, so a photo added
// here is covered by both.
const QStringList photoNames {QStringLiteral("home-card-usage"), QStringLiteral("home-card-shortcut"),
    QStringLiteral("settings-theme-light"), QStringLiteral("settings-theme-dark"),
    QStringLiteral("settings-theme-system"), QStringLiteral("settings-feedback-minimal"),
    QStringLiteral("settings-feedback-pet")};

} // namespace

class TestBrandKit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after every test function and data row, also after a failed check, so a
    // dark appearance does not leak into the next one.
    void cleanup() { Theme::setApplicationAppearance(ThemeAppearance::light); }

    // The type faces the interface names are installed.
    void fontsAreInstalled_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::newRow("sans semibold") << ThemeFonts::sans(12.5, QFont::DemiBold) << ThemeFonts::sansFamily;
        QTest::newRow("sans medium") << ThemeFonts::sans(11.5, QFont::Medium) << ThemeFonts::sansFamily;
        QTest::newRow("mono") << ThemeFonts::mono(10, QFont::DemiBold) << ThemeFonts::monoFamily;
        QTest::newRow("serif") << ThemeFonts::serif(14) << ThemeFonts::serifFamily;
    }

    void fontsAreInstalled()
    {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        // QFontInfo tells which font was really matched. QFont::family() would merely repeat the
        // requested name and pass even with the font missing.
        QCOMPARE(QFontInfo(font).family(), family);
    }

    // A size in points is that many logical pixels.
    void pointsAreLogicalPixels() { QCOMPARE(QFontInfo(ThemeFonts::sans(20)).pixelSize(), 20); }

    void eyebrowShowsCapitals()
    {
        Eyebrow eyebrow(QStringLiteral("Today"));
        QCOMPARE(eyebrow.shownText(), QStringLiteral("TODAY"));
        // Kept in 1/64 of a pixel.
        QVERIFY(std::abs(Eyebrow::captionFont().letterSpacing() - 1.6) < 1.0 / 64);
        QCOMPARE(Eyebrow::captionFont().family(), ThemeFonts::monoFamily);
        // A widget that was never shown has a default size, so it gets its own hint before it is
        // drawn.
        eyebrow.resize(eyebrow.sizeHint());
        const QImage image = grabOnto(eyebrow, Qt::white);
        // Some of the caption is drawn in the muted colour.
        bool muted = false;
        // Stops at the first pixel that fits. The wider tolerance of 8 allows for antialiased
        // strokes, which blend the text colour with the white behind.
        for (int x = 0; x < image.width() && !muted; ++x)
            for (int y = 0; y < image.height() && !muted; ++y)
                muted = near(image.pixelColor(x, y), Theme::muted.resolved(ThemeAppearance::light), 8);
        QVERIFY(muted);
    }

    // Bars on the tile: the tile's gradient between them, the bar colour on the tallest.
    void brandMark()
    {
        BrandMark mark(100);
        mark.resize(mark.sizeHint());
        // The hint is 12 larger than the tile in each direction, which leaves room for the shadow
        // around it.
        QCOMPARE(mark.sizeHint(), QSize(112, 112));
        const QImage image = grabOnto(mark, Qt::white);
        // Offset of the tile's corner in the image; adding it lets the probes below use
        // coordinates of the 100-pixel tile.
        const int m = BrandMark::shadowMargin;
        const QColor bar = QColor::fromRgbF(0.984f, 0.976f, 0.957f);
        // The second bar (0.62 tall) is centred at 50 - 0.085*100/2 - 0.075*100/2 = 42.
        QVERIFY(near(image.pixelColor(m + 42, m + 50), bar));
        // The same bar again, higher up: 62 pixels centred on 50 would reach from 19 to 81, so 25
        // still has to be bar.
        QVERIFY(near(image.pixelColor(m + 42, m + 25), bar));
        // Above the tallest bar, the tile near its top is close to forestBright, at its bottom forestFill.
        QVERIFY(near(image.pixelColor(m + 50, m + 3), Theme::forestBright.resolved(ThemeAppearance::light), 6));
        // Both gradient probes sit 3 pixels in from an edge, where the colour has already moved a
        // little from the end colour, hence the tolerance of 6.
        QVERIFY(near(image.pixelColor(m + 50, m + 97), Theme::forestFill.resolved(ThemeAppearance::light), 6));
        // The shadow falls below the tile, not above it.
        QVERIFY(image.pixelColor(m + 50, m + 101).lightness() < image.pixelColor(m + 50, m - 3).lightness());
    }

    void everyPhotoIsShipped()
    {
        for (const QString& name : photoNames) {
            const auto photo = CardPhotoBackground::bundledCardPhoto(name);
            // Two failures are told apart from success here: no result for the name, and a result
            // holding a null image.
            QVERIFY2(photo && !photo->isNull(), qPrintable(name));
        }
    }

    void photoNamesMustBeBare_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("no-such-photo");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        // Ends in the name of a shipped photo, so this row shows that directory parts are refused
        // and not followed.
        QTest::newRow("a path") << QStringLiteral("../cards/home-card-usage");
    }

    void photoNamesMustBeBare()
    {
        QFETCH(QString, name);
        QVERIFY(!CardPhotoBackground::bundledCardPhoto(name));
    }

    // Without a photo the card is the surface under the scrim: surface in the light, black in the dark.
    void cardWithoutPhoto_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<double>("topOpacity");
        // In the light the scrim has the surface's own colour, so blending gives the surface at
        // any opacity. The dark rows are the ones that pin the number: 0.58 keeps 0.42 of the
        // surface, 0.72 keeps 0.28.
        QTest::newRow("light") << false << false << 0.58;
        QTest::newRow("dark") << true << false << 0.58;
        QTest::newRow("dark, recording") << true << true << 0.72;
    }

    void cardWithoutPhoto()
    {
        QFETCH(bool, dark);
        QFETCH(bool, recording);
        QFETCH(double, topOpacity);
        const ThemeAppearance appearance = dark ? ThemeAppearance::dark : ThemeAppearance::light;
        Theme::setApplicationAppearance(appearance);
        // An unknown name gives a card without a photo.
        CardPhotoBackground card(QStringLiteral("no-such-photo"), 18, recording);
        card.resize(200, 100);
        // Magenta is far from the card's colours, so a corner pixel that is still magenta was not
        // painted.
        const QImage image = grabOnto(card, Qt::magenta);
        const QColor surface = Theme::surface.resolved(appearance);
        const QColor scrim = dark ? QColor(Qt::black) : surface;
        // The middle of the top row is clear of the rounded corners and lies where the scrim has
        // its top opacity.
        QVERIFY(near(image.pixelColor(100, 0), over(surface, scrim, topOpacity)));
        // The corners are cut round.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::magenta));
    }

    void photoIsFaintInTheDark()
    {
        CardPhotoBackground card(QStringLiteral("home-card-usage"), 18, false);
        card.resize(320, 180);
        const QColor light = grabOnto(card, Qt::white).pixelColor(160, 170);
        // The card is kept and grabbed again, so it has to look up the appearance when it paints,
        // not when it is built.
        Theme::setApplicationAppearance(ThemeAppearance::dark);
        const QColor dark = grabOnto(card, Qt::white).pixelColor(160, 170);
        // The bottom hill is the photo's darkest green; dark mode lays it at 0.42 over the dark surface.
        QVERIFY(light.green() > light.red());
        QVERIFY(dark.lightness() < light.lightness());
    }

    void shots()
    {
        const QString folder = Screenshots::folder();
        if (folder.isEmpty())
            QSKIP("MIRVANE_SHOTS is not set");
        for (ThemeAppearance appearance : {ThemeAppearance::light, ThemeAppearance::dark}) {
            Theme::setApplicationAppearance(appearance);
            QWidget sheet;
            sheet.setAutoFillBackground(true);
            QPalette palette = sheet.palette();
            // The sheet fills itself with paper, as a window would, so the cards are seen on their
            // usual ground.
            palette.setColor(QPalette::Window, Theme::paper.resolved(appearance));
            sheet.setPalette(palette);
            // The layout belongs to the sheet and hands it the widgets added below, so they are
            // freed with it at the end of each round.
            auto* layout = new QGridLayout(&sheet);
            layout->addWidget(new BrandMark(64), 0, 0);
            layout->addWidget(new Eyebrow(QStringLiteral("Today")), 0, 1);
            int index = 0;
            for (const QString& name : photoNames) {
                // The second photo is drawn in the recording state, so that the stronger scrim is
                // on the sheet too.
                auto* card = new CardPhotoBackground(name, 18, index == 1);
                card->setFixedSize(240, 135);
                // Three cards to a row under the mark and the caption: index 6 goes to row 1 + 6 /
                // 3 = 3, column 0.
                layout->addWidget(card, 1 + index / 3, index % 3);
                ++index;
            }
            sheet.resize(sheet.sizeHint());
            const QString file
                = QStringLiteral("brand-%1.png")
                      .arg(appearance == ThemeAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(sheet.grab().save(QDir(folder).filePath(file)));
        }
    }
};

QTEST_MAIN(TestBrandKit)
#include "TestBrandKit.moc"
