#pragma once

#include <QList>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BubbleCardView;
class BubbleHeaderView;
class BubbleNotesStore;
class BubbleResizeGrip;
class MainQueue;
class PanelFocusCoordinator;
class QLineEdit;
class QScrollArea;
struct BubbleNote;

// The notes panel's content: header, the list of cards (rows, or masonry cards), the composer
// line and the resize grip, over a rounded dark glass. It tells the panel the size it wants.
class BubblePanelContentView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int headerHeight = 42;
    static constexpr int composerHeight = 46;

    BubblePanelContentView(BubbleNotesStore& store, MainQueue& mainQueue, QWidget* parent = nullptr);
    ~BubblePanelContentView() override;

    std::function<void()> onEmpty;
    std::function<void(const QString&)> onNoteComposed;
    std::function<void(bool)> onComposerFocusChange;
    std::function<void()> onCloseRequested;
    std::function<void(bool)> onCollapsedChange;
    std::function<void(QSize)> onPreferredSizeChange;
    std::function<void(BubbleCardView&, QPoint, bool)> onCardDragEnded;

    QSize preferredSize() const;
    const QList<BubbleCardView*>& cards() const { return m_cards; }
    bool isComposing() const { return m_isComposing; }
    QScrollArea& scrollView() const { return *m_scrollView; }
    BubbleHeaderView& header() const { return *m_header; }
    QLineEdit& composerField() const { return *m_composer; }

    void addCard(const BubbleNote& note, bool notifyResize);
    void remove(BubbleCardView* card, bool persist);
    void applyLayoutChange();
    void resizeToGripLocation(QPoint point);
    void scrollToTop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columnCount() const;
    int autoWidth() const;
    QList<BubbleCardView*> visibleCards() const;
    int stackedHeight(const QList<BubbleCardView*>& cards, int width) const;
    void layoutChildren();
    void layoutCards();
    void announceSize();
    void updateCounts();
    void submitComposer();

    BubbleNotesStore& m_store;
    std::unique_ptr<PanelFocusCoordinator> m_focus;
    BubbleHeaderView* m_header = nullptr;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_rowsView = nullptr;
    QLineEdit* m_composer = nullptr;
    BubbleResizeGrip* m_grip = nullptr;
    QList<BubbleCardView*> m_cards;
    std::optional<QSize> m_userSize;
    bool m_isComposing = false;
};
