#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "UI/Day/DayAction.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class DayBlockRow;
class DayButton;
class DayDivider;
class DayNowLineView;
class DayRailEmptyView;
class DayTextField;
class PanelFocusCoordinator;
class QLabel;
class QScrollArea;

// The left pane of the Day tab: the day's blocks in order with the now line, the empty state,
// and the quick-add footer.
class DayBlocksRailView : public QWidget
{
    Q_OBJECT

public:
    explicit DayBlocksRailView(QWidget* parent = nullptr);

    std::function<void(const DayAction&)> onAction;
    // The block to bring into view at the next layout.
    std::optional<QUuid> pendingScrollTo;

    void configure(const DaySnapshot& snapshot, const QString& dayLabel, bool canCopyToday);
    void tick(const DaySnapshot& snapshot);
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);
    // Lays the list out again and applies a pending scroll.
    void layoutRows();

    const QList<DayBlockRow*>& rows() const { return m_rows; }
    const std::optional<int>& nowLineIndex() const { return m_nowLineIndex; }
    DayNowLineView* nowLine() const { return m_nowLine; }
    DayRailEmptyView* emptyView() const { return m_emptyView; }
    DayTextField* addField() const { return m_addField; }
    QLabel* headerLabel() const { return m_headerLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    QScrollArea* scrollView() const { return m_scrollView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncRows(qsizetype count);
    void send(const DayAction& action) const;

    QLabel* m_headerLabel;
    QLabel* m_countLabel;
    QWidget* m_listView;
    QScrollArea* m_scrollView;
    DayRailEmptyView* m_emptyView;
    DayDivider* m_footerDivider;
    QLabel* m_addGlyph;
    DayTextField* m_addField;
    DayButton* m_planButton;
    QList<DayBlockRow*> m_rows;
    DayNowLineView* m_nowLine;
    std::optional<int> m_nowLineIndex;
};
