#pragma once

#include "Engine/Notes/BubbleNote.h"

#include <QPointer>
#include <QWidget>

class ClampedText;
class MirvaneButton;
class PageLabel;
class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class PictogramView;
struct PageServices;

// One note of the notes page as a paper card: where and when it came from, copy and delete
// while the pointer is over it, the attached picture, the text (seven lines until "Show more")
// and its word count.
class BubbleStickyNote : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxLines = 7;
    // Texts of this many characters or more offer "Show more".
    static constexpr int expandableLength = 221;
    static constexpr int minimumHeight = 188;

    BubbleStickyNote(PageServices& services, const BubbleNote& note, QWidget* parent = nullptr);

    const BubbleNote& note() const { return m_note; }
    void setNote(const BubbleNote& note);
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }

    bool isHovering() const { return m_hovering; }
    bool isCopied() const { return m_copied; }
    bool isExpanded() const { return m_expanded; }
    // Whether copy and delete are shown (hovering, copied or focused).
    bool actionsShown() const;
    // "12 words", "1 word" or "Image".
    QString footerLabel() const;
    QString timeLabel() const;
    bool hasThumbnail() const;
    bool offersShowMore() const;

    void copy();
    void remove();
    void toggleExpanded();

    static QString footerLabel(const BubbleNote& note);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void refresh();
    void setHovering(bool hovering);
    void setCopied(bool copied);
    void refreshActions();

    PageServices& m_services;
    BubbleNote m_note;
    bool m_hovering = false;
    bool m_copied = false;
    bool m_expanded = false;
    bool m_reduceMotion = false;

    QLabel* m_appIcon = nullptr;
    PictogramView* m_sourceSymbol = nullptr;
    PageLabel* m_time = nullptr;
    PageLabel* m_appName = nullptr;
    QWidget* m_actions = nullptr;
    QGraphicsOpacityEffect* m_actionsOpacity = nullptr;
    MirvaneButton* m_copyButton = nullptr;
    MirvaneButton* m_deleteButton = nullptr;
    QToolButton* m_thumbnail = nullptr;
    ClampedText* m_text = nullptr;
    PageLabel* m_footer = nullptr;
    QToolButton* m_showMore = nullptr;
};
