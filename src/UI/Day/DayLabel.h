#pragma once

#include <QLabel>

// A Day view label: one line that ends in "…" when it does not fit; wrapped labels draw as usual.
class DayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit DayLabel(QWidget* parent = nullptr);

    // The text as drawn at the label's current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
