#pragma once

#include <QAbstractButton>

// The copy toast's light glass button: a symbol and a text on a white rounded shape that
// dims and sinks a little while pressed.
class CopyToastGlassButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CopyToastGlassButton(QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_reduceMotion = false;
};
