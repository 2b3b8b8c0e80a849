/*
 * Declares a sidebar row as a button, so clicks and keyboard handling come from QAbstractButton
 * while the row supplies its shape, look and hover fade. The accessors expose the state and the
 * child widgets, and the setters are how the owner drives selection, badge and motion.
 */
#pragma once

#include "UI/Control/SidebarSection.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;
class SidebarIcon;
class ThemeLabel;

// One page row of the sidebar: pictogram, title and an optional count; the whole rounded row
// is the click target.
class SidebarItem final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SidebarItem(SidebarSection section, QWidget* parent = nullptr);
    ~SidebarItem() override;

    SidebarSection section() const { return m_section; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    const std::optional<int>& badge() const { return m_badge; }
    void setBadge(std::optional<int> badge);
    // Flips as soon as the pointer enters or leaves, while hoverAmount may still be on its way
    // there.
    bool isHovering() const { return m_hovering; }
    // Read at the next hover change; a fade already running is left to finish.
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    // How much of the hover fill is drawn now, 0…1.
    double hoverAmount() const { return m_hoverAmount; }

    SidebarIcon* icon() const { return m_icon; }
    ThemeLabel* titleLabel() const { return m_title; }
    ThemeLabel* badgeLabel() const { return m_badgeLabel; }

    static constexpr double cornerRadius = 10;
    static constexpr double hoverSeconds = 0.08;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void restyle();

    SidebarSection m_section;
    bool m_selected = false;
    // Empty means no badge, which is different from a count of 0.
    std::optional<int> m_badge;
    bool m_hovering = false;
    bool m_reduceMotion = false;
    double m_hoverAmount = 0;
    // This and the child widgets below are created with the row as parent, so Qt deletes them with
    // it.
    QVariantAnimation* m_hoverAnimation = nullptr;
    SidebarIcon* m_icon = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_badgeLabel = nullptr;
};
