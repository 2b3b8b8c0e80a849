#pragma once

#include "UI/Kit/MirvaneButtonStyle.h"

#include <QAbstractButton>

class QVariantAnimation;

// A push button drawn in the application's button style: a label (text and/or icon) on a
// rounded shape whose fill, border, shadow and motion follow the variant and the hover,
// focus and pressed states.
class MirvaneButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit MirvaneButton(MirvaneButtonVariant variant = MirvaneButtonVariant::primary,
        MirvaneButtonSize size = MirvaneButtonSize::regular, QWidget* parent = nullptr);
    MirvaneButton(const QString& text, MirvaneButtonVariant variant,
        MirvaneButtonSize size = MirvaneButtonSize::regular, QWidget* parent = nullptr);
    ~MirvaneButton() override;

    MirvaneButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(MirvaneButtonStyle style);

    // The accessibility setting of the desktop; while on, nothing moves or animates.
    void setReduceMotion(bool reduceMotion);
    bool isHovering() const { return m_hovering; }

    MirvaneButtonState currentState() const;
    // Jumps to the end of a running transition.
    void finishTransition();
    // The look being drawn now (part-way through a transition while one runs).
    MirvaneButtonLook drawnLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Room around the shape for its shadow and its growth on hover.
    static constexpr int outerMargin = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Starts the move from what is drawn now to the look of the current state.
    void transition();
    QRectF shapeRect() const;
    QFont labelFont() const;

    MirvaneButtonStyle m_style;
    bool m_hovering = false;
    bool m_reduceMotion = false;
    MirvaneButtonState m_shownState;
    MirvaneButtonLook m_fromLook;
    double m_progress = 1;
    QVariantAnimation* m_animation = nullptr;
};
