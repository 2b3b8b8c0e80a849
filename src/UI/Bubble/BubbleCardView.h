#pragma once

#include "Engine/Notes/BubbleNote.h"

#include <QImage>
#include <QWidget>

#include <functional>

class BubbleNotesStore;

// One note in the panel's list: its text, or its image with the caption. A card dragged out
// of the panel hands the drop to `onDragEnded`.
class BubbleCardView : public QWidget
{
    Q_OBJECT

public:
    BubbleCardView(const BubbleNote& note, BubbleNotesStore& store, QWidget* parent = nullptr);

    // The card was used up (dragged out and pasted, or deleted).
    std::function<void()> onConsumed;
    // A drag out of the panel ended at a point in global logical pixels; `accepted` tells
    // whether a drop target took the data.
    std::function<void(BubbleCardView&, QPoint, bool accepted)> onDragEnded;

    const QUuid& noteID() const { return m_note.id; }
    const BubbleNote& note() const { return m_note; }
    const QString& transcript() const { return m_note.text; }
    bool isDone() const { return m_note.done; }
    bool isPinned() const { return m_note.pinned; }
    const QByteArray& noteImageData() const { return m_imageData; }
    bool hasImage() const { return !m_image.isNull() && !m_imageData.isEmpty(); }
    bool isDragging() const { return m_dragging; }

    int heightForCardWidth(int width) const;
    void syncFromStore();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void beginNoteDrag();
    QFont textFont() const;

    BubbleNotesStore& m_store;
    BubbleNote m_note;
    QByteArray m_imageData;
    QImage m_image;
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_dragging = false;
};
