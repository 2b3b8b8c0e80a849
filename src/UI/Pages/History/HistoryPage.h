/*
 * Declares a page whose widgets are built once and whose own state is small: the open row, the ids
 * last listed and the rows by id. The entries come from the model in the services, and private
 * refresh methods bring the widgets in line after a change.
 */
#pragma once

#include "Engine/TranscriptEntry.h"
#include "UI/Pages/DayGroup.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class MirvaneButton;
class PageHeader;
class PageLabel;
class ToggleSwitch;
class PictogramView;
class QLineEdit;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;
class HistoryRow;
struct PageServices;

// The control window's page of saved dictations: the save switch, clear-all behind a
// confirmation, search, and the transcripts by day with one row open at a time.
class HistoryPage : public QWidget
{
    Q_OBJECT

public:
    explicit HistoryPage(PageServices& services, QWidget* parent = nullptr);
    ~HistoryPage() override;

    QString query() const;
    void setQuery(const QString& query);

    QList<TranscriptEntry> filtered() const;
    QList<DayGroup<TranscriptEntry>> dayGroups() const;
    // Holds no value when no row is open. The reference follows later changes, so copy it to
    // compare before and after.
    const std::optional<QUuid>& expandedEntryID() const { return m_expanded; }
    QString subtitle() const;
    // The rows on show, in page order.
    QList<HistoryRow*> rows() const;
    QMessageBox* clearConfirmation() const;

    void setSaving(bool enabled);
    void toggleExpanded(const QUuid& id);
    void askToClear();

private:
    void buildUi();
    QWidget* buildTrailing();
    QWidget* buildEmptyState();
    void refresh();
    void refreshSections();
    QWidget* daySection(const DayGroup<TranscriptEntry>& group);
    QList<QUuid> filteredIds() const;

    // Not owned; has to outlive the page.
    PageServices& m_services;
    std::optional<QUuid> m_expanded;
    // The ids listed at the last refresh, in page order; the next refresh compares against them to
    // notice a change.
    QList<QUuid> m_shownIds;
    // Keyed by entry id, so a row is found again when the sections are rebuilt.
    QHash<QUuid, HistoryRow*> m_rows;

    PageHeader* m_header = nullptr;
    ToggleSwitch* m_saveSwitch = nullptr;
    MirvaneButton* m_clear = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_search = nullptr;
    MirvaneButton* m_clearSearch = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QWidget* m_noMatch = nullptr;
    QWidget* m_emptyState = nullptr;
    PictogramView* m_emptySymbol = nullptr;
    PageLabel* m_emptyTitle = nullptr;
    PageLabel* m_emptyBody = nullptr;
    MirvaneButton* m_turnOn = nullptr;
    // A QPointer, so it turns null when the box is deleted.
    QPointer<QMessageBox> m_confirmation;
};
