/*
 * Checks how named glyphs are painted by families that build on one another, by the separate shelf
 * set, and through the icon cache. Small helpers paint one glyph onto a transparent square, and
 * the tests compare whole images: equal pixels mean that a name was handed on to another family,
 * different pixels mean that a family has its own form, and an untouched square means that the
 * name is unknown.
 */
#include "UI/Kit/Pictograms.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Canvas, rectangle and colour are fixed, so at equal point size two results differ only through
// the family or the name.
QImage drawn(PictogramFamily family, const QString& name, double points = 16)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Pictograms::paint(painter, family, name, QRectF(4, 4, 24, 24), points, Qt::black);
    return image;
}

// The same canvas and rectangle as for the families, but this painting call takes neither a family
// nor a point size.
QImage shelfDrawn(const QString& name)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Pictograms::paintShelf(painter, name, QRectF(4, 4, 24, 24), Qt::black);
    return image;
}

bool blank(const QImage& image)
{
    // Takes size and format from the argument, because images that differ in either do not compare
    // equal.
    QImage empty(image.size(), image.format());
    empty.fill(Qt::transparent);
    return image == empty;
}

} // namespace

Q_DECLARE_METATYPE(PictogramFamily)

class TestPictograms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFamilyHandsNamesItLacksToTheOneItBuildsOn_data()
    {
        QTest::addColumn<PictogramFamily>("family");
        QTest::addColumn<QString>("name");
        // The family whose own drawing the result must match, pixel for pixel.
        QTest::addColumn<PictogramFamily>("drawnBy");
        QTest::newRow("dictionary: the overlays' sparkles")
            << PictogramFamily::dictionary << "sparkles" << PictogramFamily::overlay;
        QTest::newRow("pages: the overlays' stop") << PictogramFamily::pages << "stop.fill" << PictogramFamily::overlay;
        QTest::newRow("settings: the dictionary's globe")
            << PictogramFamily::settings << "globe" << PictogramFamily::dictionary;
        // Takes two steps: settings passes the name to the dictionary, which passes it to the
        // overlays.
        QTest::newRow("settings, through the dictionary: the overlays' bolt")
            << PictogramFamily::settings << "bolt.fill" << PictogramFamily::overlay;
    }

    void aFamilyHandsNamesItLacksToTheOneItBuildsOn()
    {
        QFETCH(PictogramFamily, family);
        QFETCH(QString, name);
        QFETCH(PictogramFamily, drawnBy);
        const QImage image = drawn(family, name);
        // Comes first because two blank images would also be equal, and the comparison below would
        // then pass with nothing drawn.
        QVERIFY(!blank(image));
        QCOMPARE(image, drawn(drawnBy, name));
    }

    void aFamilyDrawsItsOwnFormOfASharedName_data()
    {
        QTest::addColumn<PictogramFamily>("family");
        QTest::addColumn<PictogramFamily>("other");
        QTest::addColumn<QString>("name");
        QTest::newRow("trash: pages and dictionary")
            << PictogramFamily::pages << PictogramFamily::dictionary << "trash";
        QTest::newRow("chevron.right: settings and dictionary")
            << PictogramFamily::settings << PictogramFamily::dictionary << "chevron.right";
        QTest::newRow("waveform: pages and overlay")
            << PictogramFamily::pages << PictogramFamily::overlay << "waveform";
    }

    void aFamilyDrawsItsOwnFormOfASharedName()
    {
        QFETCH(PictogramFamily, family);
        QFETCH(PictogramFamily, other);
        QFETCH(QString, name);
        // If the first family passed the name on to the other, both images would be identical.
        QVERIFY(drawn(family, name) != drawn(other, name));
    }

    void unknownNamesDrawNothing()
    {
        // A name that no family knows leaves the canvas untouched even after the last handover;
        // there is no substitute glyph.
        for (PictogramFamily family :
            {PictogramFamily::overlay, PictogramFamily::dictionary, PictogramFamily::pages, PictogramFamily::settings})
            QVERIFY(blank(drawn(family, QStringLiteral("no.such.symbol"))));
        // The shelf builds on no other family.
        QVERIFY(blank(shelfDrawn(QStringLiteral("sparkles"))));
        // Shows that the blank result above comes from the name, not from a shelf that never
        // paints.
        QVERIFY(!blank(shelfDrawn(QStringLiteral("star.fill"))));
    }

    void iconsAreCachedPerFamily()
    {
        const QIcon pages = Pictograms::icon(PictogramFamily::pages, QStringLiteral("trash"), 12);
        const QIcon dictionary = Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("trash"), 12);
        const QSize side = Pictograms::glyphSize(12);
        // Name and size are the same for both icons, so a cache that left the family out of its
        // key would return the first icon twice.
        QVERIFY(pages.pixmap(side, 2).toImage() != dictionary.pixmap(side, 2).toImage());
        // An icon built anew gets a new cacheKey, so equal keys prove that the second request was
        // answered from the cache.
        QCOMPARE(Pictograms::icon(PictogramFamily::pages, QStringLiteral("trash"), 12).cacheKey(), pages.cacheKey());
    }
};

// Icons and pixmaps need a GUI application, which this macro creates.
QTEST_MAIN(TestPictograms)
#include "TestPictograms.moc"
