#pragma once

#include "Engine/TranscriptEntry.h"

#include <QWidget>

#include <functional>

class MirvaneButton;
class PageLabel;
class QBoxLayout;
class QLabel;
class QToolButton;
class PictogramView;
struct PageServices;

// One saved dictation on the history page: the source application's icon, a short title, the
// application, time and word count, copy / save as note / delete, and the chevron; open, it
// shows the whole text. Narrow rows put the actions on a second line.
class HistoryRow : public QWidget
{
    Q_OBJECT

public:
    // Below this width the header takes two lines: the one-line header with the title and
    // metadata at their whole width.
    int wideHeaderWidth() const;

    HistoryRow(PageServices& services, const TranscriptEntry& entry, QWidget* parent = nullptr);

    std::function<void()> onToggle;

    const TranscriptEntry& entry() const { return m_entry; }
    void setEntry(const TranscriptEntry& entry);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    bool isCompact() const { return m_compact; }
    bool isCopied() const { return m_copied; }
    // A note with exactly this text is on the notes shelf.
    bool isSaved() const;

    QString title() const;
    QString metadata() const;
    static QString metadata(const TranscriptEntry& entry);

    void copy();
    void saveAsNote();
    void remove();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void placeHeader();
    void chooseHeader();
    void refresh();
    void refreshTitle();
    void setCopied(bool copied);

    PageServices& m_services;
    TranscriptEntry m_entry;
    bool m_expanded = false;
    bool m_hovering = false;
    bool m_copied = false;
    bool m_compact = false;

    QBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_appIcon = nullptr;
    QWidget* m_badge = nullptr;
    QToolButton* m_summary = nullptr;
    PageLabel* m_title = nullptr;
    PageLabel* m_metadata = nullptr;
    QWidget* m_actions = nullptr;
    MirvaneButton* m_copyButton = nullptr;
    MirvaneButton* m_saveButton = nullptr;
    MirvaneButton* m_deleteButton = nullptr;
    MirvaneButton* m_chevron = nullptr;
    PageLabel* m_fullText = nullptr;
};
