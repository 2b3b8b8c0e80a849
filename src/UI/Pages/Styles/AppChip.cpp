#include "UI/Pages/Styles/AppChip.h"

#include "UI/AppModel.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Pages/Styles/WebsiteIcon.h"
#include "UI/Theme/Theme.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

AppChip::AppChip(AppModel& model, FaviconLoader& favicons, const FormattingProfile& profile, QWidget* parent)
    : QAbstractButton(parent)
    , m_profile(profile)
{
    setObjectName(QStringLiteral("appChip"));
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    const QString help = helpText(profile, model.siteMatchingEnabled());
    setToolTip(help);
    setAccessibleName(help);

    if (profile.match.bundleID)
        m_appIcon = model.appIcon(*profile.match.bundleID);
    const bool hasHost = profile.match.host && !profile.match.host->isEmpty();
    if (!m_appIcon.isNull()) {
        m_iconKind = QStringLiteral("app");
    } else if (hasHost) {
        m_iconKind = QStringLiteral("site");
        auto* site = new WebsiteIcon(favicons, *profile.match.host, 24, this);
        site->move(3, 3);
        if (!profile.isEnabled) {
            auto* dim = new QGraphicsOpacityEffect(site);
            dim->setOpacity(0.4);
            site->setGraphicsEffect(dim);
        }
    } else {
        m_iconKind = QStringLiteral("placeholder");
    }
    connect(this, &AppChip::clicked, this, &AppChip::actionsRequested);
}

QString AppChip::helpText(const FormattingProfile& profile, bool siteMatchingEnabled)
{
    QString text = profile.name;
    if (profile.match.host && !profile.match.host->isEmpty()) {
        text += QStringLiteral(" \u00B7 ") + *profile.match.host;
        if (!siteMatchingEnabled)
            text += QStringLiteral(" \u00B7 needs website matching");
    }
    if (!profile.isEnabled)
        text += QStringLiteral(" \u00B7 off");
    return text + QStringLiteral(" \u2014 click to move, turn off or remove");
}

void AppChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, 30, 30);
    QPainterPath shape;
    shape.addRoundedRect(tile, 8, 8);
    painter.setOpacity(m_profile.isEnabled ? 1 : 0.4);
    painter.fillPath(shape, Theme::color(Theme::cream, this));
    if (m_iconKind == QLatin1String("app"))
        m_appIcon.paint(&painter, QRect(3, 3, 24, 24));
    else if (m_iconKind == QLatin1String("placeholder"))
        Pictograms::paint(painter, PictogramFamily::dictionary, QStringLiteral("app.dashed"), tile, 13,
            Theme::color(Theme::forest, this));
    painter.setPen(QPen(Theme::color(m_hovering ? Theme::forest.at(0.55) : Theme::cream, this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 7, 7);
}

void AppChip::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void AppChip::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void AppChip::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT menuRequested(event->globalPos());
}
