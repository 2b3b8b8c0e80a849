#pragma once

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/Routine.h"
#include "Engine/Day/TimeBlock.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class DayButton;
class DayMicButton;
class PanelFocusCoordinator;
class QLabel;

// The plan-the-day sheet over the Day tab: the day's blocks as editable rows, saved together.
class DayPlanOverlayView : public QWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QUuid id = QUuid::createUuid();
        std::optional<QUuid> blockID;
        TimeBlock::Mark mark = TimeBlock::Mark::unmarked;
        QString timeText;
        QString title;
        QString durationText;
        bool fromSpeech = false;
        std::optional<bool> focusOverride;

        bool operator==(const Row&) const = default;
    };

    explicit DayPlanOverlayView(QWidget* parent = nullptr);

    QList<Routine> routines;
    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void()> onCancel;
    std::function<void(const QList<Row>&)> onSave;
    std::function<QList<TimeBlock>()> onCopyToday;
    std::function<void()> onRequestVoice;

    void present(const QString& day, const QString& label, const QList<TimeBlock>& blocks, bool canCopyToday,
        int dayStartHour, std::optional<int> nowMinute);
    void appendSpokenRows(const QList<BlockPhrase::Draft>& drafts);
    void setVoiceListening(bool listening);
    void rebuildRoutineChips();

    const QString& day() const { return m_day; }
    const QList<Row>& rows() const { return m_rows; }
    bool canCopyToday() const { return m_canCopyToday; }
    const std::optional<int>& nowMinute() const { return m_nowMinute; }
    DayMicButton* micButton() const { return m_micButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshList();

    QLabel* m_titleLabel;
    QLabel* m_listLabel;
    DayMicButton* m_micButton;
    DayButton* m_cancelButton;
    DayButton* m_saveButton;
    QString m_day;
    QList<Row> m_rows;
    bool m_canCopyToday = false;
    int m_dayStartHour = 4;
    std::optional<int> m_nowMinute;
};
