#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class BubbleActionButton;

// A pending image of the composer, with a button that takes it out again. A click elsewhere
// on it goes on to the composer, which gives its field the keyboard.
class BubbleDraftImagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleDraftImagePreview(const QImage& image, QWidget* parent = nullptr);

    std::function<void()> onRemove;

    BubbleActionButton& removeButton() const { return *m_removeButton; }
    void removePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    BubbleActionButton* m_removeButton = nullptr;
};
