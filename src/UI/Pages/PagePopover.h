#pragma once

#include <QWidget>

// A popover of the control window's pages: its content in a rounded panel that closes when the
// user clicks elsewhere, placed below the anchor (above it when there is no room below).
class PagePopover : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `content`; `owner` outlives the popover.
    PagePopover(QWidget* content, QWidget* owner);

    QWidget* content() const { return m_content; }
    void showBelow(const QWidget& anchor);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content;
};
