#include "UI/Day/DayScrollArea.h"

#include <QScrollBar>

DayScrollArea::DayScrollArea(QWidget* document, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    // Styled on the scroller alone: a style sheet on the area would restyle every field inside it.
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 1px; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 235, 215, 40); "
                       "border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    setWidget(document);
    // The scroll area fills its document; the owner's backdrop shows through instead.
    document->setAutoFillBackground(false);
}
