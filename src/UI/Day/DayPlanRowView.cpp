/*
 * Shows one plan row as editable fields and passes edits on through callbacks, without changing
 * the row itself. configure() binds the view to a row id and fills the fields, then setNote()
 * derives the note, colours and focus style from the same row. Edits travel the other way: a
 * field's handler checks that a row is bound and no switch is under way, then calls the owner with
 * the id. setNote() and applyTidiedText() ignore a row whose id is not the bound one.
 */
#include "UI/Day/DayPlanRowView.h"

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayRowFlag.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

#include <cmath>

DayPlanRowView::DayPlanRowView(QWidget* parent)
    : DayCard(BubbleTheme::white(0.025), BubbleTheme::rowBorder(), 10, parent)
    , m_timeField(new DayTextField(DayFormat::time(540), 12, true, Qt::AlignLeft, false, this))
    , m_titleField(new DayTextField(QStringLiteral("What are you doing?"), 13, false, Qt::AlignLeft, false, this))
    , m_durationField(new DayTextField(QStringLiteral("30"), 12, true, Qt::AlignRight, false, this))
    , m_unitLabel(DayText::label(this, ThemeFonts::mono(10), BubbleTheme::faintText()))
    , m_focusButton(new DayButton(QStringLiteral("focus"), DayButton::Style::ghost, QString(), {}, this))
    , m_noteLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("planNote")))
    , m_removeButton(new BubbleActionButton(
          QStringLiteral("xmark"), QStringLiteral("Remove this block"), [this] { report(onRemove); }, this))
    , m_speechFlag(new DayRowFlag(this))
{
    m_unitLabel->setText(QStringLiteral("m"));
    m_timeField->setObjectName(QStringLiteral("planTime"));
    m_titleField->setObjectName(QStringLiteral("planTitle"));
    m_durationField->setObjectName(QStringLiteral("planDuration"));
    m_focusButton->textSize = 9.5;
    m_focusButton->horizontalPadding = 12;
    m_focusButton->verticalHeight = 20;
    m_focusButton->onClick = [this] { report(onToggleFocus); };
    m_speechFlag->hide();
    for (DayTextField* field : {m_timeField, m_titleField, m_durationField})
        field->commitsOnBlur = true;
    // Captures the address of the callback member, not its value, because the owner assigns the
    // callbacks after construction and a copy taken here would stay empty. The address stays valid
    // as long as the view, since a QObject cannot be copied or moved.
    const auto changed = [this](const std::function<void(const QUuid&, const QString&)>* callback) {
        return [this, callback](const QString& text) {
            if (!m_switchingRows && m_rowID && *callback)
                (*callback)(*m_rowID, text);
        };
    };
    m_timeField->onChange = changed(&onTimeChange);
    m_titleField->onChange = changed(&onTitleChange);
    m_durationField->onChange = changed(&onDurationChange);
    // Only time and duration ask for normalizing on commit; the title gets no commit handler here
    // and stays as typed.
    m_timeField->onCommit = [this](const QString&) { report(onNormalize); };
    m_durationField->onCommit = [this](const QString&) { report(onNormalize); };
}

// Shared gate for the callbacks that carry only an id: silent before the first configure(), during
// a row switch, and when the owner set no callback.
void DayPlanRowView::report(const std::function<void(const QUuid&)>& callback) const
{
    if (!m_switchingRows && m_rowID && callback)
        callback(*m_rowID);
}

void DayPlanRowView::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    for (DayTextField* field : {m_timeField, m_titleField, m_durationField})
        field->focusCoordinator = coordinator;
}

void DayPlanRowView::configure(const DayPlanRow& row, bool overlapping)
{
    const bool sameRow = m_rowID == row.id;
    if (!sameRow) {
        // clearFocus() delivers the focus-out at once, and commitsOnBlur can turn that into a
        // commit while m_rowID still names the old row. The flag therefore has to be up before the
        // loop and can drop right after it. With the focus gone, all three fields take the new
        // row's text below.
        m_switchingRows = true;
        for (DayTextField* field : {m_timeField, m_titleField, m_durationField})
            if (field->hasFocus())
                field->clearFocus();
        m_switchingRows = false;
    }
    // Must come before setNote(), which returns early when the ids differ.
    m_rowID = row.id;
    const QList<std::pair<DayTextField*, QString>> texts {
        {m_timeField, row.timeText}, {m_titleField, row.title}, {m_durationField, row.durationText}};
    for (const auto& [field, text] : texts)
        if (!field->hasFocus())
            field->setText(text);
    setNote(row, overlapping);
}

// Refreshes everything except the field texts, so it can run while the user types. An overlap
// outranks missing data, and a missing time outranks a missing title: a row with neither says "set
// a time".
void DayPlanRowView::setNote(const DayPlanRow& row, bool overlapping)
{
    if (m_rowID != row.id)
        return;
    m_speechFlag->setVisible(row.fromSpeech);
    setToolTip(row.fromSpeech ? QStringLiteral("Heard just now — check the time before saving") : QString());
    const std::optional<qint64> start = BlockPhrase::time(row.timeText);
    QColor border = BubbleTheme::rowBorder();
    QColor fill = BubbleTheme::white(0.025);
    QColor note = BubbleTheme::faintText();
    if (overlapping) {
        m_noteLabel->setText(QStringLiteral("overlaps"));
        note = BubbleTheme::snag();
        border = BubbleTheme::snag();
        border.setAlphaF(0.55f);
    } else if (!start || row.title.isEmpty()) {
        m_noteLabel->setText(!start ? QStringLiteral("set a time") : QStringLiteral("name it"));
        fill = BubbleTheme::white(0.02);
        border = BubbleTheme::white(0.04);
    } else {
        // A start of 540 with a duration of 45 ends at 585; a duration that does not read counts
        // as 30 and gives 570.
        m_noteLabel->setText(QStringLiteral("ends ") + DayFormat::time(*start + row.countedDuration()));
    }
    DayText::setColor(*m_noteLabel, note);
    restyle(fill, border);
    // Without an override the style follows the title, so renaming a row can change it.
    m_focusButton->setStyle(row.countsAsFocus() ? DayButton::Style::primary : DayButton::Style::ghost);
}

// Unlike configure(), this overwrites time and duration even in a focused field, so the tidied
// form shows up right after a commit. The title is left alone.
void DayPlanRowView::applyTidiedText(const DayPlanRow& row)
{
    if (m_rowID != row.id)
        return;
    m_timeField->setText(row.timeText);
    m_durationField->setText(row.durationText);
}

// Places the fixed-width parts from the right edge inwards, each from the x of the one before, so
// their order matters; the title takes what remains. At width 500 with a focus button 50 wide, the
// remove button sits at 469, the note at 377, focus at 319, the unit at 301 and the duration at
// 269. The title starts at 85 and is 269 - 10 - 85 = 174 wide, and never drops below 0.
void DayPlanRowView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int middle = int(std::floor(height() / 2.0));
    m_speechFlag->setGeometry(3, 9, 3, std::max(height() - 18, 0));
    m_timeField->setGeometry(11, middle - 9, 64, 18);
    m_removeButton->setGeometry(w - 11 - 20, middle - 10, 20, 20);
    m_noteLabel->setGeometry(m_removeButton->x() - 6 - 86, middle - 7, 86, 14);
    const int focusWidth = m_focusButton->intrinsicWidth();
    m_focusButton->setGeometry(m_noteLabel->x() - 8 - focusWidth, middle - 10, focusWidth, 20);
    m_unitLabel->setGeometry(m_focusButton->x() - 8 - 10, middle - 7, 10, 14);
    m_durationField->setGeometry(m_unitLabel->x() - 2 - 30, middle - 9, 30, 18);
    const int titleX = m_timeField->x() + 64 + 10;
    m_titleField->setGeometry(titleX, middle - 10, std::max(m_durationField->x() - 10 - titleX, 0), 20);
}
