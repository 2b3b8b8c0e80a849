#pragma once

#include <QAbstractButton>

// One of a shortcut's two activation choices: a radio mark and a title, on a raised tile while
// it is the chosen one. A click runs the choice even when it is already chosen.
class ShortcutModeOption : public QAbstractButton
{
    Q_OBJECT

public:
    ShortcutModeOption(const QString& title, const QString& hint, QWidget* parent = nullptr);

    const QString& hint() const { return m_hint; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;

    QString m_hint;
    bool m_selected = false;
    bool m_hovering = false;
};
