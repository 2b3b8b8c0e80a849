/*
 * Builds the title card at the top of a page and keeps it centred as the page widens. The outer
 * layout holds the card, and the card's row holds the two labels and the optional trailing widget.
 * centreBlock() does the centring purely through the outer layout's margins, first in the
 * constructor and then on each resize.
 */
#include "UI/Control/PageHeader.h"

#include "UI/Kit/CardPhotoBackground.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The photo with a hairline border inside its edge.
class HeaderCard final : public CardPhotoBackground
{
public:
    HeaderCard(const QString& resource, QWidget* parent)
        : CardPhotoBackground(resource, PageHeader::cornerRadius, false, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The photo is painted first; drawn before it, the border would be covered.
        CardPhotoBackground::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(Theme::edge, this), 1));
        painter.setBrush(Qt::NoBrush);
        const double radius = PageHeader::cornerRadius - 0.5;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
};

// The block of card and margins is at most 1040 wide and centred: wider pages widen the margins.
void centreBlock(QLayout* layout, int width)
{
    // At width 1240 extra is 100 and side 132, leaving a card of 976; at 1040 or less extra is 0
    // and the side margins stay at 32.
    const int extra = std::max(0, (width - int(PageHeader::maximumBlockWidth)) / 2);
    const int side = int(PageHeader::horizontalMargin) + extra;
    layout->setContentsMargins(side, int(PageHeader::topMargin), side, int(PageHeader::bottomMargin));
}

} // namespace

PageHeader::PageHeader(const QString& title, const QString& subtitle, const ThemeColor& titleColor,
    const QString& photoResource, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_trailing(trailing)
{
    setObjectName(QStringLiteral("pageHeader"));
    auto* outer = new QVBoxLayout(this);
    // Uses the width the widget happens to have now; resizeEvent() corrects it once the real size
    // arrives.
    centreBlock(outer, width());
    outer->setSpacing(0);

    m_card = new HeaderCard(photoResource, this);
    m_card->setObjectName(QStringLiteral("pageHeaderCard"));
    m_card->setMinimumHeight(int(minimumCardHeight));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    outer->addWidget(m_card);

    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(14);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = new ThemeLabel(title, ThemeFonts::serif(26, QFont::Medium), titleColor, m_card);
    m_title->setObjectName(QStringLiteral("pageHeaderTitle"));
    m_title->setWordWrap(true);
    m_title->setSelectable(true);
    QFont subtitleFont = ThemeFonts::serif(13);
    subtitleFont.setItalic(true);
    m_subtitle = new ThemeLabel(subtitle, subtitleFont, titleColor, m_card);
    m_subtitle->setObjectName(QStringLiteral("pageHeaderSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSelectable(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The stretch gives the labels the spare width, which pushes the trailing widget to the far
    // end.
    row->addLayout(texts, 1);
    row->setAlignment(texts, Qt::AlignVCenter);
    row->addSpacing(12 - row->spacing());
    if (m_trailing) {
        m_trailing->setParent(m_card);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void PageHeader::resizeEvent(QResizeEvent* event)
{
    centreBlock(layout(), event->size().width());
    // Lays the card out with the new margins at once instead of waiting for a posted layout
    // request.
    layout()->activate();
    QWidget::resizeEvent(event);
}
