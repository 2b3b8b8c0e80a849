#include "UI/Pages/Dictionary/SnippetRow.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace {

// Elides in the middle to the width it is given.
class MiddleElidedLabel : public ThemeLabel
{
public:
    MiddleElidedLabel(const QString& text, const QFont& font, ThemeColor colour)
        : ThemeLabel(text, font, colour)
        , m_full(text)
    {
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        ThemeLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

SnippetRow::SnippetRow(const TextShortcut& shortcut, QWidget* parent)
    : QWidget(parent)
    , m_shortcut(shortcut)
{
    setObjectName(QStringLiteral("snippetRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* phrase = new ThemeLabel(phraseText(), ThemeFonts::sans(13, QFont::Medium), Theme::ink);
    phrase->setObjectName(QStringLiteral("snippetPhrase"));
    row->addWidget(phrase);
    row->addWidget(
        new PictogramView(PictogramFamily::dictionary, QStringLiteral("arrow.right"), 10, Theme::muted, QSize(12, 12)));
    auto* replacement = new MiddleElidedLabel(shortcut.replacement, ThemeFonts::sans(13), Theme::muted);
    replacement->setObjectName(QStringLiteral("snippetReplacement"));
    row->addWidget(replacement, 1);
    row->addSpacing(8);
    m_delete = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact);
    m_delete->setObjectName(QStringLiteral("deleteSnippetButton"));
    m_delete->setIcon(Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("trash"), 12));
    m_delete->setAccessibleName(QStringLiteral("Delete snippet"));
    QSizePolicy policy = m_delete->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(policy);
    m_delete->setVisible(false);
    row->addWidget(m_delete);
    connect(m_delete, &MirvaneButton::clicked, this, &SnippetRow::deleteRequested);
}

void SnippetRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_delete->setVisible(hovered);
    update();
}

QString SnippetRow::phraseText() const
{
    return QStringLiteral("\u201C") + m_shortcut.spoken + QStringLiteral("\u201D");
}

QMenu* SnippetRow::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::pageMenuColors(*this)));
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &SnippetRow::deleteRequested);
    return menu;
}

void SnippetRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT pointerEntered();
}

void SnippetRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT pointerLeft();
}

void SnippetRow::contextMenuEvent(QContextMenuEvent* event)
{
    makeContextMenu()->popup(event->globalPos());
}

void SnippetRow::paintEvent(QPaintEvent*)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    // The first and last rows keep the list's rounded corners.
    if (const RoundedPanel* list = RoundedPanel::around(*this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(list->shapeIn(*this));
    }
    painter.fillRect(rect(), Theme::color(Theme::paperLight.at(0.7), this));
}
