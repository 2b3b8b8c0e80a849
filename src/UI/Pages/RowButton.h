#pragma once

#include "UI/Kit/MirvaneButton.h"
#include "UI/Theme/ThemeColor.h"

// A full-width row of a popover list in the kit's row style: an optional symbol, the title at
// the leading edge, and an optional trailing symbol.
class RowButton : public MirvaneButton
{
    Q_OBJECT

public:
    struct Content
    {
        QString title;
        QString symbol;
        QString trailingSymbol;
        ThemeColor colour;
    };

    explicit RowButton(const Content& content, QWidget* parent = nullptr);

    QString title() const { return accessibleName(); }
    QSize sizeHint() const override;
};
