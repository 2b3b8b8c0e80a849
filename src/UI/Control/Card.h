#pragma once

#include <QWidget>

class QVBoxLayout;

// A block of page content framed as a cream rounded card with a hairline border inside its
// edge; the content sits 18 points inside the border.
class Card final : public QWidget
{
    Q_OBJECT

public:
    explicit Card(QWidget* parent = nullptr);
    // A card holding `content`.
    static Card* wrap(QWidget* content, QWidget* parent = nullptr);

    static constexpr int padding = 18;
    static constexpr double cornerRadius = 14;

    // Where the content goes.
    QVBoxLayout* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body = nullptr;
};
