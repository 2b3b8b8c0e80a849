/*
 * Shows a dialog as a window-modal sheet near the top of the page's window, over a dimming widget
 * that covers that window. The dimming watches both through an event filter to keep them aligned,
 * and deletes itself once the sheet finishes, hides or is destroyed.
 */
#include "UI/Pages/PageSheet.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

namespace {

// Below the window's top edge, where a sheet hangs from.
constexpr int sheetTop = 12;

} // namespace

void PageSheet::present(QDialog& sheet, QWidget& page)
{
    QWidget& window = *page.window();
    sheet.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    sheet.setWindowModality(Qt::WindowModal);
    auto* dimming = new PageSheet(sheet, window);
    dimming->show();
    dimming->raise();
    // The size has to be settled before place(), which centres by the sheet's width: 400 in a
    // window of 1000 starts at 300.
    sheet.adjustSize();
    dimming->place();
    sheet.show();
}

PageSheet::PageSheet(QDialog& sheet, QWidget& window)
    : QWidget(&window)
    , m_sheet(sheet)
    , m_window(window)
{
    setObjectName(QStringLiteral("pageSheetDimming"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_window.installEventFilter(this);
    m_sheet.installEventFilter(this);
    connect(&m_sheet, &QObject::destroyed, this, &QObject::deleteLater);
    connect(&m_sheet, &QDialog::finished, this, &QObject::deleteLater);
}

void PageSheet::place()
{
    setGeometry(m_window.rect());
    const QPoint top = m_window.mapToGlobal(QPoint((m_window.width() - m_sheet.width()) / 2, sheetTop));
    m_sheet.move(top);
}

bool PageSheet::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The dimming is a child and moves with its window, but the sheet is a window of its own and
    // has to be moved after it.
    if ((watched == &m_window && (type == QEvent::Resize || type == QEvent::Move))
        || (watched == &m_sheet && type == QEvent::Resize))
        place();
    // Covers a sheet that is hidden without emitting finished; repeated deleteLater calls still
    // delete once.
    if (watched == &m_sheet && type == QEvent::Hide)
        deleteLater();
    return QWidget::eventFilter(watched, event);
}

void PageSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.28f));
}
