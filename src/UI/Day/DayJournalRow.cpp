/*
 * Shows one journal entry as a time, a glyph, wrapped text and an optional block chip, and swaps
 * the text label for a one-line field while it is edited. configure fills the row and may be
 * called again for another entry, since rows are reused. Edits leave through onCommit and menu
 * choices through onAction, both carrying the stored entry id; the row does not change the entry
 * itself. Geometry is set by hand in resizeEvent, which other methods call directly after a change
 * of content.
 */
#include "UI/Day/DayJournalRow.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayActionBox.h"
#include "UI/Day/DayJournalKinds.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

DayJournalRow::DayJournalRow(QWidget* parent)
    : QWidget(parent)
    , m_timeLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("entryTime")))
    , m_glyphLabel(DayText::label(this, ThemeFonts::mono(11, QFont::Medium), BubbleTheme::secondaryText(),
          Qt::AlignHCenter, QStringLiteral("entryGlyph")))
    , m_textLabel(DayText::label(
          this, ThemeFonts::sans(12), BubbleTheme::secondaryText(), Qt::AlignLeft, QStringLiteral("entryText")))
    , m_blockChip(DayText::label(
          this, ThemeFonts::mono(9), BubbleTheme::faintText(), Qt::AlignHCenter, QStringLiteral("entryChip")))
    , m_editField(new DayTextField(QString(), 12.5, false, Qt::AlignLeft, false, this))
{
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_editField->setObjectName(QStringLiteral("entryEdit"));
    m_editField->characterLimit = JournalEntry::textLimit;
    m_editField->hide();
    m_blockChip->hide();
    // Reports the new text and then closes the field. The label keeps the old text until configure
    // is called with the changed entry.
    m_editField->onCommit = [this](const QString& text) {
        if (m_entryID && onCommit)
            onCommit(*m_entryID, text);
        endEditing();
    };
    m_editField->onCancel = [this] { endEditing(); };
    // Backspace in an empty field is reported as an edit to an empty text, on the same path as a
    // normal commit.
    m_editField->onDeleteBackwardWhenEmpty = [this] {
        if (m_entryID && onCommit)
            onCommit(*m_entryID, QString());
        endEditing();
    };
}

void DayJournalRow::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    m_editField->focusCoordinator = coordinator;
}

void DayJournalRow::configure(const JournalEntry& entry)
{
    // Has to be worked out before m_entryID is overwritten, or each entry would look like the one
    // already shown.
    const bool same = m_entryID == entry.id;
    m_entryID = entry.id;
    m_kind = entry.kind;
    m_timeLabel->setText(DayFormat::time(entry.minute));
    m_glyphLabel->setText(DayJournalKinds::glyph(entry.kind));
    DayText::setColor(*m_glyphLabel, DayJournalKinds::color(entry.kind));
    m_textLabel->setText(entry.text);
    if (entry.blockTitle.isEmpty()) {
        m_blockChip->clear();
        m_blockChip->hide();
    } else {
        m_blockChip->setText(u' ' + entry.blockTitle + u' ');
        m_blockChip->show();
    }
    setToolTip(entry.source == JournalEntry::Source::spoken ? QStringLiteral("Spoken") : QString());
    // A refresh of the same entry leaves an open field alone, so typing is not interrupted. For a
    // different entry the field must close, or its text would be committed under the new id.
    if (!(m_editing && same))
        endEditing();
    // New text or a chip can change the inner layout while the row's size stays the same, and Qt
    // then sends no resize event. The handler ignores its argument, so null is fine.
    resizeEvent(nullptr);
}

void DayJournalRow::beginEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    m_editField->setText(m_textLabel->text());
    m_editField->show();
    m_textLabel->hide();
    resizeEvent(nullptr);
    if (window())
        m_editField->setFocus();
}

void DayJournalRow::endEditing()
{
    if (m_editing) {
        // Cleared before the field is hidden, so a nested call caused by the loss of focus finds
        // editing already over.
        m_editing = false;
        // Read before hide, because Qt moves the focus away from a widget that is being hidden.
        const bool active = m_editField->hasFocus();
        m_editField->hide();
        m_textLabel->show();
        if (active)
            m_editField->clearFocus();
        resizeEvent(nullptr);
        return;
    }
    m_editField->hide();
    m_textLabel->show();
}

int DayJournalRow::textHeight(int width) const
{
    // The time and glyph take the first 76 pixels, so at width 300 the text wraps at 224. The
    // minimum of 18 equals the edit field's height.
    return std::max(DayText::textHeight(*m_textLabel, std::max(width - 76, 1)), 18);
}

int DayJournalRow::preferredHeight(int width) const
{
    const int text = textHeight(width);
    // The chip adds a gap of 4, its height of 15 and 1 spare pixel, so a text of 18 gives a row of
    // 38. isHidden is asked rather than isVisible, which is also false while a parent is hidden.
    return m_blockChip->isHidden() ? text : text + 20;
}

void DayJournalRow::resizeEvent(QResizeEvent*)
{
    const int tw = std::max(width() - 76, 0);
    const int th = textHeight(width());
    m_timeLabel->setGeometry(0, 1, 52, 14);
    m_glyphLabel->setGeometry(58, 0, 12, 16);
    m_textLabel->setGeometry(76, 0, tw, th);
    m_editField->setGeometry(76, 0, tw, 18);
    if (!m_blockChip->isHidden())
        m_blockChip->setGeometry(76, th + 4, std::min(DayText::textWidth(*m_blockChip) + 8, tw), 15);
}

void DayJournalRow::paintEvent(QPaintEvent*)
{
    if (m_blockChip->isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.045f));
    // Children are painted after their parent, so this rounded shape ends up behind the chip's
    // text.
    painter.drawRoundedRect(QRectF(m_blockChip->geometry()), 5, 5);
}

void DayJournalRow::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps presses of any button from reaching the parent widget; only the left one
    // starts editing.
    event->accept();
    if (event->button() == Qt::LeftButton)
        beginEditing();
}

std::unique_ptr<QMenu> DayJournalRow::contextMenu() const
{
    if (!m_entryID)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::shelfMenuColors()));
    for (JournalEntry::Kind kind : DayJournalKinds::all()) {
        QAction* item
            = DayActionBox::addItem(*menu, DayJournalKinds::title(kind), DayAction::setJournalKind(*m_entryID, kind));
        item->setCheckable(true);
        item->setChecked(kind == m_kind);
    }
    menu->addSeparator();
    DayActionBox::addItem(*menu, QStringLiteral("Delete line"), DayAction::deleteJournal(*m_entryID));
    // The handler captures this row, so the menu must not be triggered after the row is gone.
    DayActionBox::connectMenu(*menu, [this](const DayAction& action) {
        if (onAction)
            onAction(action);
    });
    return menu;
}

void DayJournalRow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // exec blocks until the menu closes, and the unique_ptr keeps the menu alive that long and
    // then deletes it.
    if (const std::unique_ptr<QMenu> menu = contextMenu())
        menu->exec(event->globalPos());
}
