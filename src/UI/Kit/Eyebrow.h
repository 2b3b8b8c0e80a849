#pragma once

#include <QWidget>

// A small caption above a section: the text in capitals, in the monospaced face, spaced out.
class Eyebrow : public QWidget
{
    Q_OBJECT

public:
    explicit Eyebrow(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // What is drawn: the text in upper case.
    QString shownText() const { return m_text.toUpper(); }
    static QFont captionFont();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
