/*
 * Checks the page header and the card by real layout: a header is built, put in a page of a given
 * width, shown, and then its geometry is compared with fixed pixel numbers. The page's layout
 * takes ownership of the header, so the tests keep plain pointers that stay valid while the page
 * lives. Two of the tests also save a rendered picture of the page.
 */
#include "UI/Control/Card.h"
#include "UI/Control/PageHeader.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page holding `header` at `width`, laid out.
struct HeaderPage
{
    // The stretch below the header takes the spare height of the 600 pixel page, so the header
    // keeps the height it asks for. Activating the layout after showing makes the geometry final
    // before the constructor returns, and the tests read it straight away.
    HeaderPage(PageHeader* header, int width)
    {
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(header);
        column->addStretch(1);
        page.resize(width, 600);
        page.show();
        column->activate();
    }

    QWidget page;
};

// The header is created without a parent, so the caller has to place it in a page, which then
// deletes it.
PageHeader* makeHeader(
    const QString& subtitle, QWidget* trailing = nullptr, const QString& photo = QStringLiteral("home-card-usage"))
{
    return new PageHeader(QStringLiteral("History"), subtitle, Theme::ink, photo, trailing);
}

void saveRender(QWidget& widget, const QString& name)
{
    Screenshots::save(widget.grab().toImage(), name);
}

} // namespace

class TestPageHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCardIsCappedAndCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cardX");
        QTest::addColumn<int>("cardWidth");
        // The card stops at 976, so the rest is split evenly: (1200 - 976) / 2 = 112 on each side.
        QTest::newRow("wide page: 976 centred") << 1200 << 112 << 976;
        // Below the cap the card keeps 32 on both sides: 700 - 2 * 32 = 636.
        QTest::newRow("narrow page: full width less the margins") << 700 << 32 << 636;
    }

    void theCardIsCappedAndCentred()
    {
        QFETCH(int, width);
        QFETCH(int, cardX);
        QFETCH(int, cardWidth);
        auto* header = makeHeader(QStringLiteral("Everything you said, kept on this computer."));
        HeaderPage page(header, width);
        QCOMPARE(header->card()->geometry(), QRect(cardX, 28, cardWidth, 108));
        // The height is the 28 above the card, the 108 of the card and 18 below it.
        QCOMPARE(header->height(), 154);
    }

    void aLongSubtitleGrowsTheCardWithoutClipping()
    {
        const QString longText = QStringLiteral("A sentence long enough to wrap. ").repeated(12);
        auto* header = makeHeader(longText);
        HeaderPage page(header, 700);
        QVERIFY(header->card()->height() > 108);
        QLabel* subtitle = header->subtitleLabel();
        // A wrapping label needs more height as it gets narrower, so the check asks for the height
        // at the width it really received.
        QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));
        QVERIFY(subtitle->geometry().bottom() <= header->card()->height() - 20);
        saveRender(page.page, QStringLiteral("page-header-wrapped"));
    }

    void theAccessorySitsAtTheTrailingEnd()
    {
        auto* accessory = new QPushButton(QStringLiteral("Clear"));
        auto* header = makeHeader(QStringLiteral("Short."), accessory);
        HeaderPage page(header, 1200);
        QCOMPARE(accessory->parentWidget(), header->card());
        // QRect::right() is left + width - 1, hence the extra 1 beside the inset of 22.
        QCOMPARE(accessory->geometry().right(), header->card()->width() - 22 - 1);
        QVERIFY(accessory->geometry().left() - header->subtitleLabel()->geometry().right() >= 12);
        const int textMiddle
            = (header->titleLabel()->geometry().top() + header->subtitleLabel()->geometry().bottom()) / 2;
        // Centres are whole pixels and halves are rounded, so a difference of up to 2 is accepted.
        QVERIFY(std::abs(accessory->geometry().center().y() - textMiddle) <= 2);
        saveRender(page.page, QStringLiteral("page-header"));
    }

    // An unknown photo name must cost only the picture: the card keeps its 108 height and its
    // title, and the header can still be painted.
    void aMissingPhotoKeepsTheRestOfTheHeader()
    {
        auto* header = makeHeader(QStringLiteral("Short."), nullptr, QStringLiteral("no-such-photo"));
        HeaderPage page(header, 900);
        QCOMPARE(header->card()->height(), 108);
        QCOMPARE(header->titleLabel()->text(), QStringLiteral("History"));
        const QImage image = header->grab().toImage();
        QVERIFY(!image.isNull());
    }

    void aCardKeepsItsPaddingInsideItsBorder()
    {
        QWidget page;
        auto* content = new QWidget;
        content->setFixedSize(200, 50);
        auto* card = Card::wrap(content, &page);
        card->adjustSize();
        page.show();
        // The padding of 18 is added on both sides: 200 + 36 = 236 and 50 + 36 = 86.
        QCOMPARE(card->size(), QSize(236, 86));
        QCOMPARE(content->geometry(), QRect(18, 18, 200, 50));
        // The hairline is inside the card's edge: its outermost pixel column is drawn.
        const QImage image = card->grab().toImage();
        // Row 43 is half of the height of 86, well away from the corners.
        QVERIFY(image.pixelColor(0, 43).alpha() > 0);
    }
};

QTEST_MAIN(TestPageHeader)
#include "TestPageHeader.moc"
