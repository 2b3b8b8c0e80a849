#pragma once

#include "UI/Control/ControlPageServices.h"
#include "UI/Theme/ThemeColor.h"

#include <QList>
#include <QWidget>

#include <optional>

class HomePage;
class RoundedPanel;
class ThemeLabel;

// Four cards that sum up the dictation so far: total words, dictation time, speaking speed and
// the time saved against typing at 40 words per minute.
class HomeStatsGrid final : public QWidget
{
    Q_OBJECT

public:
    HomeStatsGrid(HomePage& page, const ControlPageServices& services, QWidget* parent = nullptr);

    static constexpr ThemeColor statBlue {{0.28, 0.48, 0.78}, {0.55, 0.72, 0.95}};
    static constexpr ThemeColor statOrange {{0.92, 0.45, 0.16}, {0.98, 0.62, 0.32}};

    // Words per minute of speech; none under 30 timed seconds or without a timed word.
    static std::optional<double> speechWPM(double allTimeSeconds, qint64 timedWords);
    // Seconds saved against typing at 40 wpm, never negative; none without timed speech.
    static std::optional<double> timeSavedSeconds(double allTimeSeconds, qint64 timedWords);
    // "0m", "<1m", "12m", "2h", "2h 5m".
    static QString formattedDuration(double seconds);

    struct Stat
    {
        QString label;
        QString value;
        QString symbol;
        ThemeColor accent;
        QString accessibility;
    };
    // The four cards' contents, leading first.
    static QList<Stat> stats(qint64 allTimeWords, double allTimeSeconds, qint64 timedWords);
    static double minimumCardHeight(double layoutProgress);

    struct Card
    {
        RoundedPanel* panel = nullptr;
        ThemeLabel* value = nullptr;
        ThemeLabel* label = nullptr;
    };
    const QList<Card>& cards() const { return m_cards; }

private:
    void refresh();

    HomePage& m_page;
    ControlPageServices m_services;
    QList<Card> m_cards;
};
