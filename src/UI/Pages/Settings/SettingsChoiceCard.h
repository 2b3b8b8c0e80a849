#pragma once

#include "UI/Pages/Settings/ChoiceAccent.h"

#include <QAbstractButton>

class QPainter;
class QVBoxLayout;

// A choice card of the settings page: its content on the choice background with the choice
// border, the selection check in the top-trailing corner while selected, and a slight press
// (no shrinking under reduce motion). A click runs the choice even when it is already selected.
class SettingsChoiceCard : public QAbstractButton
{
    Q_OBJECT

public:
    SettingsChoiceCard(const QString& accessibleLabel, const QString& help, const QMargins& padding, int minimumHeight,
        QWidget* parent = nullptr);

    // Where the content goes; it is drawn on the card and takes no clicks of its own.
    QVBoxLayout* body() const { return m_body; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setReduceMotion(bool reduceMotion);
    // The scale the card is drawn at now: 0.985 while pressed, unless motion is reduced.
    double drawnScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double cornerRadius = 10;

    // The card's fill: a wash-to-cream gradient when selected, plain cream otherwise.
    static void paintBackground(
        QPainter& painter, const QRectF& rect, bool selected, ChoiceAccent accent, const QWidget* widget);
    // The card's border: the accent at 72 % and 1.5 pt when selected, the line colour at 1 pt otherwise.
    static void paintBorder(
        QPainter& painter, const QRectF& rect, bool selected, ChoiceAccent accent, const QWidget* widget);
    // The white check on a filled circle, inset 8 pt from the top-trailing corner of `rect`.
    static void paintCheck(QPainter& painter, const QRectF& rect, const ThemeColor& colour, const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyPressedLook();

    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    // Drawn over the content, so that a photo never covers it.
    QWidget* m_check = nullptr;
    bool m_selected = false;
    bool m_reduceMotion = false;
};
