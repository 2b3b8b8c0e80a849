#pragma once

#include <QLineEdit>

// A single-line text field without a frame or background of its own; the page draws the field's
// shape around it. Text and placeholder take the palette's ink and muted colours.
class PlainField : public QLineEdit
{
    Q_OBJECT

public:
    PlainField(const QString& placeholder, const QFont& font, QWidget* parent = nullptr);

Q_SIGNALS:
    void focusChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColours();
};
