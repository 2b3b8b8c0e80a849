#pragma once

#include <QAbstractButton>

#include <functional>

// A text button of the panel in one of four looks; lighter while hovered.
class DayButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Style { primary, secondary, ghost, chip };

    DayButton(const QString& title, Style style, const QString& tooltip = QString(), std::function<void()> handler = {},
        QWidget* parent = nullptr);

    std::function<void()> onClick;
    // Plain values: set them right after creation, before the button is laid out.
    double horizontalPadding = 26;
    double verticalHeight = 28;
    double textSize = 12;

    Style style() const { return m_style; }
    void setStyle(Style style);
    void setTitle(const QString& title);
    bool isHovering() const { return m_hovering; }
    QColor fillColor() const;
    QColor borderColor() const;
    QColor titleColor() const;
    double cornerRadius() const;
    // A caller that disables the button dims it too; the button has no disabled look of its own.
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    // max(34, title width rounded up + padding) × verticalHeight.
    QSize sizeHint() const override;
    int intrinsicWidth() const { return sizeHint().width(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;

    Style m_style;
    bool m_hovering = false;
    double m_opacity = 1.0;
};
