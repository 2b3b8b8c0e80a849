#pragma once

#include "Engine/DayVoiceTarget.h"
#include "UI/Bubble/BubblePanelTab.h"

#include <QIcon>
#include <QList>
#include <QSize>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BubbleBoard;
class BubbleCardView;
class BubbleComposerView;
class BubbleHeaderView;
class BubbleNotesStore;
class BubbleResizeGrip;
class MainQueue;
class PanelFocusCoordinator;
class QLineEdit;
class QMenu;
class QScrollArea;
struct BubbleNote;

// The notes panel's content: the header, the notes list (rows, masonry cards or the kanban
// board) or the Day tab, the composer and the resize grip, over a rounded dark glass. It owns
// the cards and their frames, keeps the user's panel size per tab and tells the panel the size
// it wants whenever that may have changed.
class BubblePanelContentView : public QWidget
{
    Q_OBJECT

public:
    using Tab = BubblePanelTab;

    // Builds the Day tab's view into the given parent; none gives a plain placeholder.
    using DayViewFactory = std::function<QWidget*(QWidget*)>;
    // The icon of the application with a desktop id, as the pages show it; a null icon draws the
    // cards' generic glyph.
    using AppIconLookup = std::function<QIcon(const QString& desktopId)>;

    static constexpr int headerHeight = 42;
    static constexpr int composerHeight = 46;
    static constexpr int composerHeightWithImages = 116;
    static constexpr int emptyListHeight = 46;
    static constexpr int maxListHeight = 372;

    BubblePanelContentView(BubbleNotesStore& store, MainQueue& mainQueue, QWidget* parent = nullptr,
        const DayViewFactory& dayViewFactory = {}, Tab tab = Tab::notes, const AppIconLookup& appIcon = {});
    ~BubblePanelContentView() override;

    std::function<void()> onEmpty;
    std::function<void(const QString&)> onNoteComposed;
    std::function<void(const QList<QByteArray>&, const QString&)> onImagesComposed;
    std::function<void(bool)> onComposerFocusChange;
    std::function<void()> onCloseRequested;
    std::function<void(bool)> onCollapsedChange;
    std::function<void(QSize)> onPreferredSizeChange;
    std::function<void(BubbleCardView&, QPoint, bool)> onCardDragEnded;
    std::function<void(DayVoiceTarget)> onRequestDayVoice;
    std::function<void()> onRequestSettings;
    // The Day tab came into view: its view reloads.
    std::function<void()> onDayTabShown;

    QSize preferredSize() const;
    const QList<BubbleCardView*>& cards() const { return m_cards; }
    QList<BubbleCardView*> visibleCards() const;
    bool isComposing() const { return m_isComposing; }
    Tab tab() const { return m_tab; }
    bool dayAvailable() const;
    int columnCount() const;
    int autoWidth() const;
    const std::optional<QSize>& userSizeNotes() const { return m_userSizeNotes; }
    const std::optional<QSize>& userSizeDay() const { return m_userSizeDay; }
    QScrollArea& scrollView() const { return *m_scrollView; }
    QWidget& rowsView() const { return *m_rowsView; }
    QWidget& dayView() const { return *m_dayView; }
    BubbleHeaderView& header() const { return *m_header; }
    BubbleComposerView& composerView() const { return *m_composer; }
    QLineEdit& composerField() const;
    BubbleBoard& board() const { return *m_board; }
    PanelFocusCoordinator& focusCoordinator() const { return *m_focus; }

    void addCard(const BubbleNote& note, bool notifyResize);
    void remove(BubbleCardView* card, bool persist);
    void setTab(Tab tab);
    void applyLayoutChange();
    void resizeToGripLocation(QPoint point);
    void persistUserSize();
    void scrollToTop();

    // The View menu: the layouts on offer and the two list options. The caller owns it.
    QMenu* makeViewMenu();
    void presentViewMenu(QWidget* from);
    void togglePinTop();
    void toggleShowDone();

    void beginBoardDrag(BubbleCardView& card, QPoint point);
    void updateBoardDrag(BubbleCardView& card, QPoint point);
    void endBoardDrag(BubbleCardView& card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CardsPlan
    {
        QList<QUuid> order;
        QList<QList<int>> assignment;
    };

    struct PlacedCard
    {
        BubbleCardView* card;
        int height;
    };

    int composerHeightNow() const;
    int stackedHeight(const QList<BubbleCardView*>& cards, int width) const;
    QList<QList<PlacedCard>> masonryBuckets(const QList<BubbleCardView*>& cards, int columns, int cardWidth) const;
    void layoutChildren();
    void layoutCards();
    void announceSize();
    void updateCounts();
    void composerSubmitted(const QString& text, const QList<QByteArray>& images);
    void composerFocusChanged(bool focused);
    void resetComposer();

    BubbleNotesStore& m_store;
    AppIconLookup m_appIcon;
    std::unique_ptr<PanelFocusCoordinator> m_focus;
    BubbleHeaderView* m_header = nullptr;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_rowsView = nullptr;
    BubbleComposerView* m_composer = nullptr;
    QWidget* m_dayView = nullptr;
    BubbleResizeGrip* m_grip = nullptr;
    std::unique_ptr<BubbleBoard> m_board;
    QList<BubbleCardView*> m_cards;
    // Kept so that cards do not jump between columns while a note is being edited.
    mutable std::optional<CardsPlan> m_cardsPlan;
    Tab m_tab = Tab::notes;
    std::optional<QSize> m_userSizeNotes;
    std::optional<QSize> m_userSizeDay;
    bool m_isComposing = false;
};
