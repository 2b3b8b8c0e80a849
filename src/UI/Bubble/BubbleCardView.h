#pragma once

#include "Engine/Notes/BubbleNote.h"

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BubbleActionButton;
class BubbleNotesStore;
class DayTextField;
class PanelFocusCoordinator;
class QGraphicsDropShadowEffect;

// One note in the panel, in every layout: where it came from, its text in as many wrapped
// lines as it needs, an image note's thumbnail, and a row of action buttons (done, favourite,
// copy, remove; on the board also move left and right). A click edits the text in place; every
// change goes to the store at once. A card dragged out of the panel hands the drop to
// `onDragEnded`; one dragged on the board reports the drag to its owner, which moves it.
class BubbleCardView : public QWidget
{
    Q_OBJECT

public:
    // `sourceIcon`: the icon of the application the note came from; null draws the generic glyph.
    BubbleCardView(
        const BubbleNote& note, BubbleNotesStore& store, QWidget* parent = nullptr, const QIcon& sourceIcon = {});
    ~BubbleCardView() override;

    // The card was used up (dragged out and pasted, or deleted).
    std::function<void()> onConsumed;
    // Done, pinned, column or text changed; also on every keystroke while editing.
    std::function<void()> onStateChanged;
    // A drag out of the panel ended at a point in global logical pixels; `accepted` tells
    // whether a drop target took the data.
    std::function<void(BubbleCardView&, QPoint, bool accepted)> onDragEnded;
    // A drag on the board, with the pointer in the parent's coordinates.
    std::function<void(BubbleCardView&, QPoint)> onBoardDragBegan;
    std::function<void(BubbleCardView&, QPoint)> onBoardDragMoved;
    std::function<void(BubbleCardView&, QPoint)> onBoardDragEnded;

    // Held weakly: the owner outlives its cards.
    PanelFocusCoordinator* focusCoordinator = nullptr;

    const QUuid& noteID() const { return m_note.id; }
    const BubbleNote& note() const { return m_note; }
    const QString& transcript() const { return m_note.text; }
    bool isDone() const { return m_note.done; }
    bool isPinned() const { return m_note.pinned; }
    qint64 columnIndex() const { return m_note.columnIndex; }
    const QByteArray& noteImageData() const { return m_imageData; }
    const std::optional<QString>& noteImageURL() const { return m_imageURL; }
    bool hasImage() const { return !m_image.isNull() && !m_imageData.isEmpty(); }
    bool isDragging() const { return m_dragging; }
    bool isEditing() const;
    bool isLifted() const { return m_lifted; }
    bool isHovering() const { return m_hovering; }
    bool usesSymbolFallback() const { return m_sourceIcon.isNull(); }
    std::optional<int> boardColumns() const { return m_boardColumns; }
    // The text the label shows now (the typed text while editing).
    const QString& labelText() const { return m_labelText; }
    QColor fillColor() const;
    QColor borderColor() const;

    int heightForCardWidth(int width) const;
    bool usesTopStrip(int width) const;
    // The label's frame at the current width, as laid out.
    QRect textFrame() const;
    QRect thumbnailFrame() const;

    void setBoardControls(std::optional<int> columnCount);
    void setLifted(bool lifted);
    void syncFromStore();
    void beginEditing();
    void endEditing(bool commit);
    void toggleDone();
    void togglePinned();
    void copyNote();
    void moveColumn(int step);
    void updateVisualState(bool animated);

    BubbleActionButton& checkbox() const { return *m_checkbox; }
    BubbleActionButton& starButton() const { return *m_starButton; }
    BubbleActionButton& copyButton() const { return *m_copyButton; }
    BubbleActionButton& removeButton() const { return *m_removeButton; }
    BubbleActionButton* moveLeftButton() const { return m_moveLeftButton; }
    BubbleActionButton* moveRightButton() const { return m_moveRightButton; }
    DayTextField* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TextGeometry
    {
        bool topStrip;
        int x;
        int width;
    };

    void configureContents();
    void applyDoneStyle();
    void applyPinnedStyle();
    void updateHelpText();
    void layoutChildren();
    void makeEditor();
    void beginNoteDrag();
    void updateCursor(QPoint point);
    int reserve() const;
    TextGeometry textGeometry(int width) const;
    int textHeight(int width) const;
    QFont textFont() const;

    BubbleNotesStore& m_store;
    BubbleNote m_note;
    QByteArray m_imageData;
    QImage m_image;
    std::optional<QString> m_imageURL;
    QIcon m_sourceIcon;
    QString m_labelText;
    BubbleActionButton* m_checkbox = nullptr;
    BubbleActionButton* m_starButton = nullptr;
    BubbleActionButton* m_copyButton = nullptr;
    BubbleActionButton* m_removeButton = nullptr;
    BubbleActionButton* m_moveLeftButton = nullptr;
    BubbleActionButton* m_moveRightButton = nullptr;
    DayTextField* m_editor = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    std::optional<bool> m_editingStrip;
    std::optional<int> m_boardColumns;
    QPoint m_mouseDownAt;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_boardDragging = false;
    bool m_hovering = false;
    bool m_lifted = false;
    bool m_endingEdit = false;
};
