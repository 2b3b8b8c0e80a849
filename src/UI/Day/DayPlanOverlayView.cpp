#include "UI/Day/DayPlanOverlayView.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayButton.h"
#include "UI/Day/DayMicButton.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

DayPlanOverlayView::DayPlanOverlayView(QWidget* parent)
    : QWidget(parent)
    , m_titleLabel(DayText::label(this, DayText::capsFont(10), BubbleTheme::tertiaryText()))
    , m_listLabel(DayText::label(
          this, ThemeFonts::mono(12), BubbleTheme::secondaryText(), Qt::AlignLeft, QStringLiteral("planRows")))
    , m_micButton(new DayMicButton(
          QStringLiteral("Say the plan"),
          [this] {
              if (onRequestVoice)
                  onRequestVoice();
          },
          this))
    , m_cancelButton(new DayButton(QStringLiteral("Cancel"), DayButton::Style::secondary, QString(), {}, this))
    , m_saveButton(new DayButton(QStringLiteral("Save"), DayButton::Style::primary, QString(), {}, this))
{
    m_listLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_micButton->setObjectName(QStringLiteral("planMic"));
    m_cancelButton->setObjectName(QStringLiteral("planCancel"));
    m_saveButton->setObjectName(QStringLiteral("planSave"));
    m_cancelButton->onClick = [this] {
        if (onCancel)
            onCancel();
    };
    m_saveButton->onClick = [this] {
        if (onSave)
            onSave(m_rows);
    };
}

void DayPlanOverlayView::present(const QString& day, const QString& label, const QList<TimeBlock>& blocks,
    bool canCopyToday, int dayStartHour, std::optional<int> nowMinute)
{
    m_day = day;
    m_canCopyToday = canCopyToday;
    m_dayStartHour = dayStartHour;
    m_nowMinute = nowMinute;
    DayText::caps(*m_titleLabel, QStringLiteral("Plan ") + label, 10, BubbleTheme::tertiaryText());
    m_rows.clear();
    for (const TimeBlock& block : blocks) {
        Row row;
        row.blockID = block.id;
        row.mark = block.mark;
        row.timeText = DayFormat::time(block.start);
        row.title = block.title;
        row.durationText = QString::number(block.duration);
        row.focusOverride = block.isFocus;
        m_rows.append(row);
    }
    refreshList();
}

void DayPlanOverlayView::appendSpokenRows(const QList<BlockPhrase::Draft>& drafts)
{
    for (const BlockPhrase::Draft& draft : drafts) {
        Row row;
        row.timeText = draft.start ? DayFormat::time(*draft.start) : QString();
        row.title = draft.title;
        row.durationText = QString::number(draft.duration);
        row.fromSpeech = true;
        m_rows.append(row);
    }
    refreshList();
}

void DayPlanOverlayView::setVoiceListening(bool listening)
{
    m_micButton->setListening(listening);
}

void DayPlanOverlayView::rebuildRoutineChips()
{
    refreshList();
}

void DayPlanOverlayView::refreshList()
{
    QStringList lines;
    for (const Row& row : m_rows)
        lines.append(row.timeText + QStringLiteral("  ") + row.title + QStringLiteral(" · ") + row.durationText
            + QStringLiteral("m"));
    m_listLabel->setText(lines.join(u'\n'));
    resizeEvent(nullptr);
}

void DayPlanOverlayView::resizeEvent(QResizeEvent*)
{
    m_titleLabel->setGeometry(24, 20, std::max(width() - 80, 0), 14);
    m_micButton->setGeometry(width() - 46, 16, 22, 22);
    m_listLabel->setGeometry(24, 48, std::max(width() - 48, 0), std::max(height() - 100, 0));
    const int saveWidth = m_saveButton->intrinsicWidth();
    m_saveButton->setGeometry(width() - 24 - saveWidth, height() - 44, saveWidth, 28);
    const int cancelWidth = m_cancelButton->intrinsicWidth();
    m_cancelButton->setGeometry(m_saveButton->x() - 8 - cancelWidth, height() - 44, cancelWidth, 28);
}

void DayPlanOverlayView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgbF(0.086f, 0.075f, 0.063f, 0.97f));
}

void DayPlanOverlayView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
