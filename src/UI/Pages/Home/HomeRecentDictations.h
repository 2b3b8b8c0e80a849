#pragma once

#include "Engine/TranscriptEntry.h"
#include "UI/Control/ControlPageServices.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

struct DayCalendar;
class HomePage;
class HomeRecentRow;
class QVBoxLayout;

// The last section of the home page: the four newest dictations with their app, a title, when
// and how long, Copy and Save as note, one row expandable to the full text. Says so when
// history is off or empty.
class HomeRecentDictations final : public QWidget
{
    Q_OBJECT

public:
    HomeRecentDictations(HomePage& page, const ControlPageServices& services, QWidget* parent = nullptr);
    ~HomeRecentDictations() override;

    static constexpr int maximumRows = 4;
    static constexpr double copiedSeconds = 1.2;

    enum class Variant { historyOff, empty, list };

    static QList<TranscriptEntry> recentEntries(const QList<TranscriptEntry>& history);
    // The text's words, split at any white space.
    static QStringList words(const QString& text);
    static QString title(const QString& text);
    // Dates a week old or more are written in the calendar's locale ("Mar 5").
    static QString meta(const TranscriptEntry& entry, const QDateTime& now, const DayCalendar& calendar);
    static QString relative(const QDateTime& date, const QDateTime& now, const DayCalendar& calendar);
    // The expanded row after the history's ids changed from `before` to `after`.
    static std::optional<QUuid> followNewest(
        const QList<QUuid>& before, const QList<QUuid>& after, const std::optional<QUuid>& expanded);

    Variant variant() const { return m_variant; }
    QList<HomeRecentRow*> rows() const { return m_rows; }
    // The dividers between the rows.
    int dividerCount() const { return m_dividers; }
    QWidget* emptyCard() const { return m_emptyCard; }

    void toggleExpanded(const QUuid& id);
    void copy(const TranscriptEntry& entry);
    void saveAsNote(const TranscriptEntry& entry);
    bool isSaved(const TranscriptEntry& entry) const;

private:
    void historyChanged();
    void rebuild();
    void refreshRows();
    QWidget* makeEmptyCard(const QString& title, const QString& message, bool withAction);

    HomePage& m_page;
    ControlPageServices m_services;
    QVBoxLayout* m_surfaceLayout = nullptr;
    QWidget* m_surface = nullptr;
    QWidget* m_emptyCard = nullptr;
    QList<HomeRecentRow*> m_rows;
    int m_dividers = 0;
    Variant m_variant = Variant::empty;
    QList<QUuid> m_historyIDs;
};
