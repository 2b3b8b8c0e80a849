/*
 * Shows the plan editor: a header, scrolling rows, a strip of routine chips and, when wide enough,
 * a coverage gutter. The draft holds the data; row widgets match its rows by position and report
 * edits by row id. Changes to the number of rows go through rebuild(), a focus toggle through
 * refreshRows(), and typing through refreshDerived(), which updates notes and figures without
 * configuring the rows again. Layout is done by hand in resizeEvent() and layoutRows(), so a
 * change in a button's width or in the set of chips has to run it again.
 */
#include "UI/Day/DayPlanOverlayView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayCoverageView.h"
#include "UI/Day/DayDivider.h"
#include "UI/Day/DayPlanRowView.h"
#include "UI/Day/DayScrollArea.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayMicButton.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Theme/ThemeFonts.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>

// m_rowsList is the parent of the empty label and the add button, so it has to be declared ahead
// of them: members are initialised in declaration order, whatever the order written here.
DayPlanOverlayView::DayPlanOverlayView(QWidget* parent)
    : QWidget(parent)
    , m_titleLabel(DayText::label(this, ThemeFonts::sans(16, QFont::DemiBold), BubbleTheme::primaryText(),
          Qt::AlignLeft, QStringLiteral("planTitle")))
    , m_metaLabel(DayText::label(
          this, ThemeFonts::mono(11), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("planMeta")))
    , m_micButton(new DayMicButton(
          QStringLiteral("Say the day"),
          [this] {
              if (onRequestVoice)
                  onRequestVoice();
          },
          this))
    , m_cancelButton(new DayButton(QStringLiteral("Cancel"), DayButton::Style::secondary, QString(), {}, this))
    , m_saveButton(new DayButton(QStringLiteral("Save the day"), DayButton::Style::primary, QString(), {}, this))
    , m_headerDivider(new DayDivider(false, this))
    , m_rowsList(new QWidget)
    , m_rowsScroll(new DayScrollArea(m_rowsList, this))
    , m_emptyLabel(DayText::label(
          m_rowsList, ThemeFonts::sans(13), BubbleTheme::faintText(), Qt::AlignHCenter, QStringLiteral("planEmpty")))
    , m_addRowButton(new DayButton(QStringLiteral("+ Add block"), DayButton::Style::ghost, QString(), {}, m_rowsList))
    , m_routinesDivider(new DayDivider(false, this))
    , m_routinesLabel(DayText::label(this, DayText::capsFont(10), BubbleTheme::tertiaryText()))
    , m_copyTodayButton(new DayButton(QStringLiteral("Copy today"), DayButton::Style::secondary, QString(), {}, this))
    , m_gutterDivider(new DayDivider(true, this))
    , m_gutterLabel(DayText::label(this, DayText::capsFont(9), BubbleTheme::tertiaryText()))
    , m_coverageView(new DayCoverageView(this))
    , m_gutterKey(DayText::label(this, ThemeFonts::sans(9), BubbleTheme::faintText()))
{
    m_micButton->setObjectName(QStringLiteral("planMic"));
    m_cancelButton->setObjectName(QStringLiteral("planCancel"));
    m_saveButton->setObjectName(QStringLiteral("planSave"));
    m_copyTodayButton->setObjectName(QStringLiteral("planCopyToday"));
    m_addRowButton->setObjectName(QStringLiteral("planAddBlock"));
    m_emptyLabel->setText(QStringLiteral("Nothing here yet. Add a block, or pull in a routine below."));
    DayText::caps(*m_routinesLabel, QStringLiteral("Routines"), 10, BubbleTheme::tertiaryText());
    DayText::caps(*m_gutterLabel, QStringLiteral("Coverage"), 9, BubbleTheme::tertiaryText());
    m_gutterKey->setText(QStringLiteral("amber = booked\norange = overlap"));
    m_gutterKey->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DayText::wrap(*m_gutterKey, 2);
    m_addRowButton->horizontalPadding = 22;
    m_copyTodayButton->textSize = 11;
    m_copyTodayButton->horizontalPadding = 18;
    m_copyTodayButton->verticalHeight = 24;
    // The callback is tested at the click, not here, so the owner can assign it after
    // construction.
    m_cancelButton->onClick = [this] {
        if (onCancel)
            onCancel();
    };
    m_saveButton->onClick = [this] { save(); };
    m_addRowButton->onClick = [this] { addBlock(); };
    m_copyTodayButton->onClick = [this] { copyToday(); };
    // Installed once and kept; present() animates this effect's opacity and needs it to exist.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    // Puts the empty message and the figures in place for a view that has not been given a day
    // yet.
    rebuild();
}

QSet<QUuid> DayPlanOverlayView::overlaps(const QList<Row>& rows, int dayStartHour)
{
    return DayPlanDraft::overlaps(rows, dayStartHour);
}

void DayPlanOverlayView::present(const QString& day, const QString& label, const QList<TimeBlock>& blocks,
    bool canCopyToday, int dayStartHour, std::optional<int> nowMinute)
{
    m_day = day;
    m_titleLabel->setText(QStringLiteral("Plan ") + label);
    m_draft.present(blocks, dayStartHour, nowMinute);
    // Starting the draft dropped any undo copy, so the button has to return to its copy state.
    // This must follow m_draft.present().
    syncCopyButton();
    m_copyTodayButton->setVisible(canCopyToday);
    rebuild();
    m_rowsScroll->verticalScrollBar()->setValue(0);
    // Each call makes a new 180 ms fade from clear to opaque, which deletes itself when it stops.
    auto* fade = new QPropertyAnimation(graphicsEffect(), "opacity", this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(180);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DayPlanOverlayView::appendSpokenRows(const QList<BlockPhrase::Draft>& drafts)
{
    // When no phrase was kept, the rows and the scroll position stay as they are.
    if (!m_draft.appendSpokenRows(drafts))
        return;
    rebuild();
    scrollToBottom();
}

void DayPlanOverlayView::scrollToBottom()
{
    // The list needs its new height first. The range is then set by hand, because setValue()
    // clamps to the current maximum and would stop at the old bottom. A list of 700 in a viewport
    // of 400 gives a maximum of 300.
    layoutRows(m_rowsScroll->width());
    QScrollBar* bar = m_rowsScroll->verticalScrollBar();
    bar->setRange(0, std::max(0, m_rowsList->height() - m_rowsScroll->viewport()->height()));
    bar->setValue(bar->maximum());
}

void DayPlanOverlayView::setVoiceListening(bool listening)
{
    m_micButton->setListening(listening);
}

void DayPlanOverlayView::rebuildRoutineChips()
{
    // qDeleteAll() frees the chips but leaves their pointers in the list, so the list has to be
    // cleared before layout walks it again.
    qDeleteAll(m_routineChips);
    m_routineChips.clear();
    for (const Routine& routine : routines) {
        auto* chip = new DayButton(routine.label, DayButton::Style::chip, QString(), {}, this);
        chip->textSize = 11;
        chip->horizontalPadding = 20;
        chip->verticalHeight = 26;
        chip->setObjectName(QStringLiteral("routineChip"));
        // Captures the routine by value, so the chip keeps working after the loop and after
        // changes to `routines`.
        chip->onClick = [this, routine] { appendRow(DayPlanDraft::routineRow(routine)); };
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        m_routineChips.append(chip);
    }
    // Runs the layout again without a real resize. Passing null works because the handler does not
    // read its event; syncCopyButton() relies on this too.
    resizeEvent(nullptr);
}

void DayPlanOverlayView::addBlock()
{
    appendRow(m_draft.blankRow());
}

void DayPlanOverlayView::appendRow(const Row& row)
{
    m_draft.appendRow(row);
    rebuild();
    // The new row is last in the draft and so has the last view. Focus moves there when the window
    // is on screen, ready for a title to be typed.
    if (window()->isVisible() && !m_rowViews.isEmpty())
        m_rowViews.last()->titleField()->setFocus();
}

void DayPlanOverlayView::copyToday()
{
    // The same button copies and undoes; the draft decides which, and a call that changes nothing
    // skips the rebuild.
    if (m_draft.copyToday(onCopyToday)) {
        syncCopyButton();
        rebuild();
    }
}

void DayPlanOverlayView::syncCopyButton()
{
    const bool undo = m_draft.canUndoCopy();
    m_copyTodayButton->setTitle(undo ? QStringLiteral("Undo copy") : QStringLiteral("Copy today"));
    m_copyTodayButton->setStyle(undo ? DayButton::Style::primary : DayButton::Style::secondary);
    // The two titles can differ in width, so the button has to be placed again.
    resizeEvent(nullptr);
}

void DayPlanOverlayView::save()
{
    // Hands over the rows as they stand, half-filled ones included; no filtering happens here.
    if (onSave)
        onSave(m_draft.rows());
}

void DayPlanOverlayView::rebuild()
{
    const QList<Row>& rows = m_draft.rows();
    // Views are reused by position. Removing the first of three rows deletes the third view, and
    // refreshRows() then gives the other two their new contents. Callbacks take the row id as an
    // argument, so they are not tied to a position.
    while (m_rowViews.size() > rows.size())
        delete m_rowViews.takeLast();
    while (m_rowViews.size() < rows.size()) {
        auto* view = new DayPlanRowView(m_rowsList);
        view->setObjectName(QStringLiteral("planRow"));
        view->setFocusCoordinator(focusCoordinator);
        // Becomes null when the overlay is destroyed, so a callback that arrives late does
        // nothing.
        QPointer<DayPlanOverlayView> overlay(this);
        view->onTimeChange = [overlay](const QUuid& id, const QString& text) {
            if (!overlay)
                return;
            overlay->m_draft.changeTime(id, text);
            overlay->refreshDerived();
        };
        view->onTitleChange = [overlay](const QUuid& id, const QString& text) {
            if (!overlay)
                return;
            overlay->m_draft.changeTitle(id, text);
            overlay->refreshDerived();
        };
        view->onDurationChange = [overlay](const QUuid& id, const QString& text) {
            if (!overlay)
                return;
            overlay->m_draft.changeDuration(id, text);
            overlay->refreshDerived();
        };
        view->onNormalize = [overlay](const QUuid& id) {
            if (overlay)
                overlay->normalize(id);
        };
        view->onToggleFocus = [overlay](const QUuid& id) {
            if (!overlay)
                return;
            overlay->m_draft.toggleFocus(id);
            overlay->refreshRows();
        };
        view->onRemove = [overlay](const QUuid& id) {
            if (!overlay)
                return;
            overlay->m_draft.remove(id);
            overlay->rebuild();
        };
        view->show();
        m_rowViews.append(view);
    }
    refreshRows();
    // Must come before layoutRows(), which leaves room for the message according to whether it is
    // hidden.
    m_emptyLabel->setVisible(rows.isEmpty());
    layoutRows(m_rowsScroll->width());
}

void DayPlanOverlayView::normalize(const QUuid& id)
{
    const std::optional<Row> tidied = m_draft.normalize(id);
    // Runs before the id is checked, so the figures are brought up to date even if the row is
    // gone.
    refreshDerived();
    if (!tidied)
        return;
    // The edited row gets its tidied text through a call of its own; refreshRows() then brings
    // pushed start times to the other rows.
    for (qsizetype index = 0; index < m_draft.rows().size() && index < m_rowViews.size(); ++index)
        if (m_draft.rows()[index].id == id)
            m_rowViews[index]->applyTidiedText(*tidied);
    refreshRows();
}

void DayPlanOverlayView::refreshRows()
{
    const QSet<QUuid> overlapping = m_draft.overlaps();
    const QList<Row>& rows = m_draft.rows();
    // Testing both sizes keeps the index inside both lists should their lengths differ.
    for (qsizetype index = 0; index < m_rowViews.size() && index < rows.size(); ++index)
        m_rowViews[index]->configure(rows[index], overlapping.contains(rows[index].id));
    refreshDerived();
}

void DayPlanOverlayView::refreshDerived()
{
    const QSet<QUuid> overlapping = m_draft.overlaps();
    const QList<Row>& rows = m_draft.rows();
    for (qsizetype index = 0; index < m_rowViews.size() && index < rows.size(); ++index)
        m_rowViews[index]->setNote(rows[index], overlapping.contains(rows[index].id));
    m_coverageView->segments = m_draft.segments();
    m_coverageView->now = m_draft.nowMinute();
    m_coverageView->setWindow(m_coverageView->segments);
    m_coverageView->update();
    const DayPlanDraft::Summary summary = m_draft.summary();
    m_metaLabel->setText(summary.text);
    DayText::setColor(*m_metaLabel, summary.warns ? BubbleTheme::snag() : BubbleTheme::tertiaryText());
}

void DayPlanOverlayView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // The header is placed from the right. At a width of 700 with a save button of 100 and a
    // cancel button of 70, they start at 582 and 504, the microphone at 472, and the title gets
    // 444 pixels, ending 10 short of the microphone.
    const int saveWidth = m_saveButton->intrinsicWidth();
    m_saveButton->setGeometry(w - 18 - saveWidth, 17, saveWidth, 28);
    const int cancelWidth = m_cancelButton->intrinsicWidth();
    m_cancelButton->setGeometry(m_saveButton->x() - 8 - cancelWidth, 17, cancelWidth, 28);
    m_micButton->setGeometry(m_cancelButton->x() - 32, 19, 24, 24);
    const int headerWidth = std::max(0, m_micButton->x() - 28);
    m_titleLabel->setGeometry(18, 14, headerWidth, 20);
    m_metaLabel->setGeometry(18, 36, headerWidth, 14);
    m_headerDivider->setGeometry(0, 62, w, 1);
    // At 560 the list gets 450 pixels and the gutter 110; at 559 the list takes the full width and
    // the gutter parts are hidden.
    const bool gutter = w >= 560;
    const int listWidth = w - (gutter ? 110 : 0);
    // 181 is the 63 pixels above the list plus the 118 of the routines strip. At a height of 600
    // the list is 419 high and ends at 482, where the strip begins.
    m_rowsScroll->setGeometry(0, 63, listWidth, std::max(0, h - 181));
    layoutRows(listWidth);
    const int strip = h - 118;
    m_routinesDivider->setGeometry(0, strip, listWidth, 1);
    m_routinesLabel->setGeometry(18, strip + 15, 120, 13);
    const int copyWidth = m_copyTodayButton->intrinsicWidth();
    m_copyTodayButton->setGeometry(listWidth - 18 - copyWidth, strip + 10, copyWidth, 24);
    int x = 18;
    int y = strip + 40;
    for (DayButton* chip : m_routineChips) {
        const int chipWidth = chip->intrinsicWidth();
        const int chipHeight = int(chip->verticalHeight);
        // The test on x keeps a chip that is wider than the strip on its line, as moving it down
        // would just leave an empty line above.
        if (x > 18 && x + chipWidth > listWidth - 18) {
            x = 18;
            y += chipHeight + 6;
        }
        chip->setGeometry(x, y, chipWidth, chipHeight);
        // Chips that would pass the bottom edge are hidden. At a height of 26, two lines fit: the
        // second ends 20 pixels above the edge, and a third would end 12 below it.
        chip->setVisible(y + chipHeight <= h - 6);
        x += chipWidth + 6;
    }
    for (QWidget* part : {static_cast<QWidget*>(m_gutterDivider), static_cast<QWidget*>(m_gutterLabel),
             static_cast<QWidget*>(m_coverageView), static_cast<QWidget*>(m_gutterKey)})
        part->setVisible(gutter);
    if (gutter) {
        m_gutterDivider->setGeometry(listWidth, 63, 1, std::max(0, h - 63));
        m_gutterLabel->setGeometry(listWidth + 13, 77, 85, 12);
        m_gutterKey->setGeometry(listWidth + 13, h - 34, 85, 28);
        m_coverageView->setGeometry(listWidth + 13, 97, 85, std::max(0, h - 141));
    }
}

void DayPlanOverlayView::layoutRows(int width)
{
    const int rowWidth = std::max(1, width - 36);
    int y = 14;
    // isHidden() reflects the label's own setting. isVisible() would be false until the overlay is
    // on screen, and the message would get no room in a layout done before that.
    if (!m_emptyLabel->isHidden()) {
        m_emptyLabel->setGeometry(18, 26, rowWidth, 20);
        y = 62;
    }
    // Rows are 38 high with a gap of 7. Three rows starting at 14 bring y to 149, and the add
    // button sits at 153.
    for (DayPlanRowView* view : m_rowViews) {
        view->setGeometry(18, y, rowWidth, 38);
        y += 45;
    }
    const int addWidth = m_addRowButton->intrinsicWidth();
    m_addRowButton->setGeometry(18, y + 4, addWidth, int(m_addRowButton->verticalHeight));
    // The list is at least as tall as the scroll area, and otherwise ends 14 pixels below the add
    // button.
    m_rowsList->resize(width, std::max(m_rowsScroll->height(), y + int(m_addRowButton->verticalHeight) + 18));
}

void DayPlanOverlayView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.055f, 0.047f, 0.039f, 0.97f));
}

void DayPlanOverlayView::mousePressEvent(QMouseEvent* event)
{
    // Without this, a press on an empty part of the overlay would go on to the parent widget.
    event->accept();
}
