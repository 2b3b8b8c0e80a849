#pragma once

#include <QWidget>

// The thin accent bar on a plan row heard by voice; clicks pass through it.
class DayRowFlag : public QWidget
{
    Q_OBJECT

public:
    explicit DayRowFlag(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
