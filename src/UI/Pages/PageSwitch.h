#pragma once

#include <QAbstractButton>

// An on/off switch of the small control size: a track that turns forest green when on and a
// round knob. Its text is not drawn: it is the accessibility label.
class PageSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PageSwitch(const QString& accessibleLabel, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
