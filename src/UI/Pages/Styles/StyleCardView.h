#pragma once

#include "Engine/Personalization/StyleCardSpec.h"
#include "Engine/Personalization/StyleTab.h"

#include <QAbstractButton>

class StylePreviewSurface;

// One style card of the writing-style page: the card's name and rule over a live preview of
// the tab's sample in the card's style. Clicking it picks the card.
class StyleCardView : public QAbstractButton
{
    Q_OBJECT

public:
    StyleCardView(const StyleCardSpec& card, StyleTab tab, bool isSelected, QWidget* parent = nullptr);

    const StyleCardSpec& card() const { return m_card; }
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_hovering; }
    StylePreviewSurface& surface() const { return *m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    StyleCardSpec m_card;
    bool m_selected;
    bool m_hovering = false;
    StylePreviewSurface* m_surface = nullptr;
};
