#pragma once

#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleTab.h"
#include "UI/Pages/Styles/StylePreviewText.h"

#include <QWidget>

// The miniature place inside a style card where a tab's text would end up (a chat bubble, a
// team-chat message, a terminal line, a note, a plain field), showing the tab's sample as the
// card's style writes it.
class StylePreviewSurface : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { bubble, message, terminal, note, field };

    StylePreviewSurface(Kind kind, const QString& source, const FormattingStyle& style, QWidget* parent = nullptr);

    static Kind kindFor(StyleTab tab);
    static QString sampleFor(StyleTab tab);

    Kind kind() const { return m_kind; }
    const StylePreview& preview() const { return m_preview; }

private:
    Kind m_kind;
    StylePreview m_preview;
};
