/*
 * Shows a modal-looking card for editing one block's time, name, duration and focus flag.
 * present() copies the block in as the baseline and fills the fields; each later change runs
 * refreshNote(), which re-reads the fields, updates the Save button and rewrites the note. The
 * edits stay in the widgets until commit() hands a Result to onSave, and cancelling only calls
 * onCancel. The view never changes the stored block or closes itself; its owner does that through
 * the callbacks.
 */
#include "UI/Day/DayBlockEditorView.h"

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayCard.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Theme/ThemeFonts.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

DayBlockEditorView::DayBlockEditorView(QWidget* parent)
    : QWidget(parent)
    , m_card(new DayCard(QColor::fromRgbF(0.086f, 0.075f, 0.063f, 0.99f), BubbleTheme::rowBorderHover(), 14, this))
    , m_titleLabel(DayText::label(m_card, DayText::capsFont(10), BubbleTheme::tertiaryText()))
    , m_dayLabel(DayText::label(
          m_card, ThemeFonts::mono(10.5), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("editorDay")))
    , m_timeField(new DayTextField(DayFormat::time(540), 13, true, Qt::AlignLeft, false, m_card))
    , m_nameField(new DayTextField(QStringLiteral("What are you doing?"), 13.5, false, Qt::AlignLeft, false, m_card))
    , m_durationField(new DayTextField(QStringLiteral("30"), 13, true, Qt::AlignRight, false, m_card))
    , m_unitLabel(DayText::label(m_card, ThemeFonts::mono(10.5), BubbleTheme::faintText()))
    , m_focusButton(new DayButton(QStringLiteral("focus"), DayButton::Style::ghost,
          QStringLiteral("Counts towards the focus tracker"), {}, m_card))
    , m_noteLabel(DayText::label(
          m_card, ThemeFonts::mono(11), BubbleTheme::faintText(), Qt::AlignLeft, QStringLiteral("editorNote")))
    , m_deleteButton(new DayButton(QStringLiteral("Delete"), DayButton::Style::ghost, QString(), {}, m_card))
    , m_cancelButton(new DayButton(QStringLiteral("Cancel"), DayButton::Style::secondary, QString(), {}, m_card))
    , m_saveButton(new DayButton(QStringLiteral("Save"), DayButton::Style::primary, QString(), {}, m_card))
{
    DayText::caps(*m_titleLabel, QStringLiteral("Edit block"), 10, BubbleTheme::tertiaryText());
    m_unitLabel->setText(QStringLiteral("m"));
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_timeField->setObjectName(QStringLiteral("editorTime"));
    m_nameField->setObjectName(QStringLiteral("editorName"));
    m_durationField->setObjectName(QStringLiteral("editorDuration"));
    m_nameField->characterLimit = TimeBlock::titleLimit;
    m_focusButton->textSize = 10;
    m_focusButton->horizontalPadding = 14;
    m_focusButton->verticalHeight = 22;
    for (DayTextField* field : {m_timeField, m_nameField, m_durationField}) {
        // The handlers go through the view's own methods, which look up onSave and onCancel when
        // called, so the owner can assign those after construction.
        field->onCommit = [this](const QString&) { commit(); };
        field->onCancel = [this] { cancel(); };
        field->onChange = [this](const QString&) { refreshNote(); };
    }
    m_focusButton->onClick = [this] { toggleFocus(); };
    m_deleteButton->onClick = [this] {
        if (m_block && onDelete)
            onDelete(m_block->id);
    };
    m_cancelButton->onClick = [this] { cancel(); };
    m_saveButton->onClick = [this] { commit(); };
    // The view owns this effect; present() animates its opacity and relies on it being there.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

void DayBlockEditorView::cancel()
{
    if (onCancel)
        onCancel();
}

void DayBlockEditorView::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    for (DayTextField* field : {m_timeField, m_nameField, m_durationField})
        field->focusCoordinator = coordinator;
}

void DayBlockEditorView::present(const TimeBlock& block, const QString& dayLabel)
{
    // The block and focus flag are set before refreshNote() runs, since the note is worked out
    // against them.
    m_block = block;
    m_isFocus = block.isFocus;
    m_timeField->setText(DayFormat::time(block.start));
    m_nameField->setText(block.title);
    m_durationField->setText(QString::number(block.duration));
    m_dayLabel->setText(dayLabel);
    m_focusButton->setStyle(m_isFocus ? DayButton::Style::primary : DayButton::Style::ghost);
    refreshNote();
    layoutCard();
    auto* fade = new QPropertyAnimation(graphicsEffect(), "opacity", this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(140);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DayBlockEditorView::endEditing()
{
    for (DayTextField* field : {m_timeField, m_nameField, m_durationField})
        if (field->hasFocus())
            field->clearFocus();
}

std::optional<qint64> DayBlockEditorView::start() const
{
    // Empty when the text cannot be read as a time, which blocks saving.
    return BlockPhrase::time(m_timeField->text());
}

QString DayBlockEditorView::title() const
{
    return m_nameField->text().trimmed();
}

int DayBlockEditorView::duration() const
{
    // Unlike the time and the title, an unreadable duration never blocks saving: it counts as 30,
    // and a readable one is clamped to the allowed range.
    const std::optional<qint64> read = BlockPhrase::duration(m_durationField->text());
    return read ? TimeBlock::clampDuration(*read) : 30;
}

void DayBlockEditorView::commit()
{
    const std::optional<qint64> begin = start();
    // Committing from a field does not pass through the Save button, so its disabled state is no
    // protection and the same conditions are tested again here.
    if (!m_block || !begin || title().isEmpty()) {
        refreshNote();
        return;
    }
    if (onSave)
        onSave(Result {m_block->id, int(*begin), duration(), title(), m_isFocus});
}

void DayBlockEditorView::toggleFocus()
{
    // Changes the draft only; the block keeps its old flag until the result is saved.
    m_isFocus = !m_isFocus;
    m_focusButton->setStyle(m_isFocus ? DayButton::Style::primary : DayButton::Style::ghost);
    refreshNote();
}

void DayBlockEditorView::refreshNote()
{
    const std::optional<qint64> begin = start();
    const bool savable = begin && !title().isEmpty();
    // Done before the check for a block, so the button is right even when nothing has been
    // presented.
    m_saveButton->setEnabled(savable);
    m_saveButton->setOpacity(savable ? 1.0 : 0.4);
    if (!m_block)
        return;
    if (!begin) {
        m_noteLabel->setText(QStringLiteral("set a time to save this"));
        DayText::setColor(*m_noteLabel, BubbleTheme::snag());
        layoutCard();
        return;
    }
    const int length = duration();
    // The end is start plus length in minutes: a start of 540 and a length of 45 show the times
    // for 540 and 585.
    QString note = DayFormat::time(*begin) + QStringLiteral(" – ") + DayFormat::time(*begin + length)
        + QStringLiteral(" · ") + DayFormat::span(length) + (m_isFocus ? QStringLiteral(" · focus") : QString());
    QColor color = BubbleTheme::faintText();
    if (title().isEmpty()) {
        note += QStringLiteral("\nname it to save this");
        color = BubbleTheme::snag();
    } else if (*begin == m_block->start && length > m_block->duration && pushPreview) {
        // Asked only when the block grows in place. A 30 minute block at 540 changed to 45 asks
        // with 45; moving its start to 555 as well skips the question. A result of 0 leaves the
        // note and its colour alone.
        const int pushed = pushPreview(m_block->id, length);
        if (pushed == 1)
            note += QStringLiteral("\n1 later block moves with it");
        else if (pushed > 1)
            note += QStringLiteral("\n%1 later blocks move with it").arg(pushed);
        if (pushed >= 1)
            color = BubbleTheme::accent();
    }
    m_noteLabel->setText(note);
    DayText::setColor(*m_noteLabel, color);
    // The note's height depends on its text, so the card is laid out again after each change.
    layoutCard();
}

void DayBlockEditorView::resizeEvent(QResizeEvent*)
{
    layoutCard();
}

void DayBlockEditorView::layoutCard()
{
    // Leaves 20 pixels on each side within limits of 280 and 430: a view 400 wide gives 360, one
    // 600 wide gives 430.
    const int cardWidth = std::min(std::max(width() - 40, 280), 430);
    // Dividing by 2.4 rather than 2 sets the card a little above the middle: a height of 600 puts
    // it at 171, not 206. It never starts above 12.
    m_card->setGeometry(int(std::floor((width() - cardWidth) / 2.0)),
        int(std::floor(std::max((height() - 188) / 2.4, 12.0))), cardWidth, 188);
    const int inner = std::max(cardWidth - 36, 0);
    m_titleLabel->setGeometry(18, 16, inner - 110, 13);
    m_dayLabel->setGeometry(cardWidth - 18 - 110, 15, 110, 14);
    m_timeField->setGeometry(18, 44, 68, 20);
    const int focusWidth = m_focusButton->intrinsicWidth();
    // The row is built from the right edge inwards, each item placed from the one before it, so
    // this order matters; the name field takes whatever is left.
    m_focusButton->setGeometry(cardWidth - 18 - focusWidth, 43, focusWidth, 22);
    m_unitLabel->setGeometry(m_focusButton->x() - 10 - 11, 46, 11, 14);
    m_durationField->setGeometry(m_unitLabel->x() - 2 - 34, 44, 34, 20);
    // QRect::right() is the last pixel inside, hence the extra 1: the time field ends at 86 and
    // the name starts at 98.
    const int nameX = m_timeField->geometry().right() + 1 + 12;
    m_nameField->setGeometry(nameX, 43, std::max(0, m_durationField->x() - 12 - nameX), 22);
    m_noteLabel->setGeometry(18, 78, inner, DayText::textHeight(*m_noteLabel, inner));
    m_deleteButton->setGeometry(18, 146, m_deleteButton->intrinsicWidth(), 28);
    const int saveWidth = m_saveButton->intrinsicWidth();
    m_saveButton->setGeometry(cardWidth - 18 - saveWidth, 146, saveWidth, 28);
    const int cancelWidth = m_cancelButton->intrinsicWidth();
    // Placed from the Save button's left edge, so Save must be positioned first.
    m_cancelButton->setGeometry(m_saveButton->x() - 8 - cancelWidth, 146, cancelWidth, 28);
}

void DayBlockEditorView::paintEvent(QPaintEvent*)
{
    // Dims everything behind the card, which is a child and so paints on top.
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.45f));
}

void DayBlockEditorView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing on to the parent widget; one outside the card
    // counts as cancel.
    event->accept();
    if (!m_card->geometry().contains(event->position().toPoint()))
        cancel();
}
