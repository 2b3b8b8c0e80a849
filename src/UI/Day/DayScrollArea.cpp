#include "UI/Day/DayScrollArea.h"

#include "UI/Theme/ThemeStyleSheets.h"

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
    verticalScrollBar()->setStyleSheet(ThemeStyleSheets::scrollBars(QColor(255, 235, 215, 40)));
    setWidget(document);
    // The scroll area fills its document; the owner's backdrop shows through instead.
    document->setAutoFillBackground(false);
}
