/*
 * Declares a review card whose kind is fixed at construction and whose edits reach the owner
 * through onChange.
 */
#pragma once

#include "UI/Kit/DayCard.h"

#include <functional>

class DayTextView;
class PanelFocusCoordinator;
class QLabel;

// One answer of the end-of-day review.
class DayReviewField : public DayCard
{
    Q_OBJECT

public:
    // A new kind also needs an entry in allKinds() and a case in look(), or it would borrow the
    // look of next.
    enum class Kind { highlight, plus, minus, next };
    static const QList<Kind>& allKinds();

    DayReviewField(Kind kind, int characterLimit, QWidget* parent = nullptr);

    std::function<void(const QString&)> onChange;

    Kind kind() const { return m_kind; }
    DayTextView* editor() const { return m_editor; }
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind m_kind;
    QLabel* m_glyphLabel;
    QLabel* m_titleLabel;
    DayTextView* m_editor;
};
