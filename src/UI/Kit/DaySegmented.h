/*
 * Declares a switch built from one push button per title, with the selection held as a plain
 * index.
 */
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// A segmented switch. A press reports the segment; the owner decides and sets `selected`.
class DaySegmented : public QWidget
{
    Q_OBJECT

public:
    DaySegmented(const QStringList& titles, bool uppercase, QWidget* parent = nullptr);

    // Gets the zero-based index, also when that segment is already selected; it may be left empty.
    std::function<void(int)> onSelect;

    int selected() const { return m_selected; }
    // Does not call onSelect, so the owner can call it from inside that callback.
    void setSelected(int index);
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont() const;
    QString shownTitle(const QString& title) const;
    void applyLook();

    QStringList m_titles;
    bool m_uppercase;
    int m_selected = 0;
    // In the order of m_titles; the buttons are children of this widget, which deletes them.
    QList<QPushButton*> m_buttons;
};
