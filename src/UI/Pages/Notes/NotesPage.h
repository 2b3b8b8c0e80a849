#pragma once

#include "Engine/Notes/BubbleNote.h"
#include "UI/Pages/DayGroup.h"
#include "UI/Pages/Notes/NotesShelfMode.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class MirvaneButton;
class QAbstractButton;
class BubbleStickyNote;
class PageLabel;
class QLineEdit;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;
struct PageServices;

// The control window's page of the notes shelf: the notes as cards grouped by day, with
// search, the desktop shelf's display mode, a capture button that dictates a new note, and
// clear-all behind a confirmation.
class NotesPage : public QWidget
{
    Q_OBJECT

public:
    explicit NotesPage(PageServices& services, QWidget* parent = nullptr);
    ~NotesPage() override;

    QString query() const;
    void setQuery(const QString& query);

    // Derived from the store and the query at every refresh.
    QList<BubbleNote> filtered() const;
    QList<DayGroup<BubbleNote>> dayGroups() const;
    NotesShelfMode shelfMode() const;
    QString subtitle() const;
    // "3 results"; empty while the query is empty.
    QString resultCount() const;

    // The cards on show, in page order.
    QList<BubbleStickyNote*> cards() const;
    // The "Clear all notes?" confirmation while it is open.
    QMessageBox* clearConfirmation() const;

    void askToClear();
    void capture();
    void chooseShelfMode(NotesShelfMode mode);

    static QString dayTitle(const QDate& day, const QDate& today);

private:
    void buildUi();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildToolbar();
    QWidget* buildShelfControl();
    QWidget* buildNoResults();
    void refresh();
    void refreshSections();
    QWidget* daySection(const DayGroup<BubbleNote>& group);
    bool canCapture() const;

    PageServices& m_services;
    QHash<QUuid, BubbleStickyNote*> m_cards;

    PageLabel* m_subtitle = nullptr;
    MirvaneButton* m_clearAll = nullptr;
    MirvaneButton* m_headerCapture = nullptr;
    QWidget* m_emptyState = nullptr;
    MirvaneButton* m_emptyCapture = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_search = nullptr;
    MirvaneButton* m_clearSearch = nullptr;
    PageLabel* m_resultCount = nullptr;
    PageLabel* m_shelfDescription = nullptr;
    QList<QAbstractButton*> m_modeButtons;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QWidget* m_noResults = nullptr;
    PageLabel* m_noResultsText = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
