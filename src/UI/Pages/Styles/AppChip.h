#pragma once

#include "Engine/Personalization/FormattingProfile.h"

#include <QAbstractButton>

class AppModel;
class FaviconLoader;

// One profile of a writing-style tab as a small tile: the application's icon or the website's
// favicon, dimmed while the profile is off. A click asks for its actions popover; a secondary
// click asks for its context menu.
class AppChip : public QAbstractButton
{
    Q_OBJECT

public:
    AppChip(AppModel& model, FaviconLoader& favicons, const FormattingProfile& profile, QWidget* parent = nullptr);

    const FormattingProfile& profile() const { return m_profile; }
    // What the tile shows: "app" (an installed application's icon), "site" or "placeholder".
    QString iconKind() const { return m_iconKind; }
    bool isHovering() const { return m_hovering; }

    static QString helpText(const FormattingProfile& profile, bool siteMatchingEnabled);

Q_SIGNALS:
    void actionsRequested();
    void menuRequested(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    FormattingProfile m_profile;
    QIcon m_appIcon;
    QString m_iconKind;
    bool m_hovering = false;
};
