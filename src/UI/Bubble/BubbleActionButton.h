#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QPropertyAnimation>

#include <functional>
#include <optional>

// The shelf's small borderless symbol button: lighter on hover, acts on the first click even
// while the panel has no focus, and can flash a confirmation symbol for 1.2 s.
class BubbleActionButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    BubbleActionButton(
        const QString& symbol, const QString& tooltip, std::function<void()> handler, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol, const QString& tooltip);
    void flashSymbol(const QString& symbol);
    void setOverrideTint(const std::optional<QColor>& tint);
    bool isHovering() const { return m_hovering; }
    bool isFlashing() const { return m_flashing; }
    // The symbol tint the button shows now.
    QColor tint() const;
    const QString& shownSymbol() const { return m_shownSymbol; }
    QColor background() const;
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    // Fades to `opacity` over 0.12 s, or sets it at once.
    void animateOpacity(double opacity, bool animated);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> m_handler;
    QString m_symbol;
    QString m_shownSymbol;
    bool m_hovering = false;
    bool m_flashing = false;
    std::optional<QColor> m_overrideTint;
    double m_opacity = 1.0;
    QPointer<QPropertyAnimation> m_fade;
};
