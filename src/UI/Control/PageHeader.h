#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

class ThemeLabel;

// The title block that opens a page: a photo-backed rounded card with the title in the serif
// face, an italic subtitle and an optional accessory at its trailing end. At most 1040 wide with
// its margins, centred in the page.
class PageHeader final : public QWidget
{
    Q_OBJECT

public:
    // `trailing` may be null; the header takes ownership of it.
    // The subtitle is drawn in the title's colour: over the photo a quieter colour cannot be read.
    PageHeader(const QString& title, const QString& subtitle, const ThemeColor& titleColor,
        const QString& photoResource, QWidget* trailing, QWidget* parent = nullptr);

    static constexpr double maximumBlockWidth = 1040;
    static constexpr double horizontalMargin = 32;
    static constexpr double topMargin = 28;
    static constexpr double bottomMargin = 18;
    static constexpr double minimumCardHeight = 108;
    static constexpr double cornerRadius = 18;

    // The photo card inside the margins.
    QWidget* card() const { return m_card; }
    ThemeLabel* titleLabel() const { return m_title; }
    ThemeLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_card = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_subtitle = nullptr;
    QWidget* m_trailing = nullptr;
};
