#pragma once

#include "UI/Theme/AppearanceSetting.h"
#include "UI/Theme/ThemeColor.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The picture at the top of a choice card: a shipped photo when there is one, otherwise the
// card's drawn stand-in (a page mock-up in the theme's colours, or a symbol).
class SettingsPreviewTile final : public QWidget
{
    Q_OBJECT

public:
    // A theme card's tile: the photo fills the tile, clipped to its rounded shape.
    static SettingsPreviewTile* theme(
        AppearanceSetting setting, const QString& photoResource, QWidget* parent = nullptr);
    // A recording-feedback card's strip: the photo fitted, inset at the sides and scaled.
    static SettingsPreviewTile* strip(const QString& photoResource, const QString& symbol, double sideInset,
        double photoScale, QWidget* parent = nullptr);

    bool hasPhoto() const { return m_photo.has_value(); }
    // The symbol drawn without a photo; empty for a theme tile.
    QString symbol() const { return m_symbol; }
    // Whether the stand-in mock-up uses the dark colours.
    bool drawsDarkMockup() const { return m_dark; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit SettingsPreviewTile(QWidget* parent);
    void paintMockup(QPainter& painter);

    std::optional<QImage> m_photo;
    QString m_symbol;
    bool m_themeTile = false;
    bool m_dark = false;
    double m_sideInset = 0;
    double m_photoScale = 1;
};
