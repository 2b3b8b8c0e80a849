/*
 * Declares a row of buttons that acts as a switch, with the selected index held here but changed
 * only through setSelected.
 */
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// A segmented switch; a press reports its index and the owner decides the selection.
class DayViewSegmented : public QWidget
{
    Q_OBJECT

public:
    DayViewSegmented(const QStringList& titles, bool uppercase, QWidget* parent = nullptr);

    std::function<void(int)> onSelect;

    int selected() const { return m_selected; }
    // Updates the highlight without calling onSelect, so an owner can call it from inside that
    // callback.
    void setSelected(int index);
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont() const;
    void refresh();

    QList<QPushButton*> m_buttons;
    // Kept as passed in; upper-casing is applied when the buttons are made and when the width is
    // measured.
    QStringList m_titles;
    bool m_uppercase;
    int m_selected = 0;
};
