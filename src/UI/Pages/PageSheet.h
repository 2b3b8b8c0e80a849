#pragma once

#include <QWidget>

class QDialog;

// A sheet of the control window: the dialog drawn without a window frame (it has its own close
// button), hung from the top of the window, over a dimmed page until it closes.
class PageSheet final : public QWidget
{
    Q_OBJECT

public:
    // Shows `sheet` over `page`'s window; the dimming goes with the sheet.
    static void present(QDialog& sheet, QWidget& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PageSheet(QDialog& sheet, QWidget& window);
    void place();

    QDialog& m_sheet;
    QWidget& m_window;
};
