/*
 * Turns three running totals, words, seconds and timed words, into four cards of equal width. The
 * static functions do the arithmetic and the formatting, and stats() gathers their results in
 * display order. The constructor takes the fixed parts of the cards from stats() with zeros. After
 * that refresh() calls it with the model's totals and copies only values, spoken texts and heights
 * into the cards, matching them by position.
 */
#include "UI/Pages/Home/HomeStatsGrid.h"

#include "UI/AppModel.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString notMeasured = QStringLiteral("—");

// Rounds to the nearest whole number, halves away from zero: 142.5 becomes "143".
QString wholeNumber(double value)
{
    return QString::number(qint64(std::round(value)));
}

} // namespace

HomeStatsGrid::HomeStatsGrid(HomePage& page, const ControlPageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_services(services)
{
    setObjectName(QStringLiteral("homeStatsGrid"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(page.pageLayout().cardGap));
    // The zeros do not matter: only label, symbol and accent are used here, and refresh() fills in
    // the values before the constructor ends.
    for (const Stat& stat : stats(0, 0, 0)) {
        Card card;
        card.panel = new RoundedPanel(16, Theme::surface, stat.accent.at(0.16), this);
        card.panel->setObjectName(QStringLiteral("statCard"));
        card.panel->setTint(stat.accent.at(0.07));
        auto* column = new QVBoxLayout(card.panel);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        auto* badge = new SymbolBadge(stat.symbol, 13, stat.accent, 28, stat.accent.at(0.14), card.panel);
        badge->setCornerRadius(8);
        column->addWidget(badge);
        column->addSpacing(12);
        column->addStretch(1);
        card.value = new ThemeLabel(QString(), ThemeFonts::serif(20, QFont::DemiBold), Theme::graphite, card.panel);
        card.value->setObjectName(QStringLiteral("statValue"));
        card.label = new ThemeLabel(stat.label, ThemeFonts::sans(11, QFont::Medium), Theme::graphiteMuted, card.panel);
        card.label->setObjectName(QStringLiteral("statLabel"));
        card.label->setContentsMargins(0, 4, 0, 0);
        // The texts' widths are ignored, so a long value cannot widen its card and the equal
        // stretch keeps all cards alike.
        for (ThemeLabel* text : {card.value, card.label})
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(card.value);
        column->addWidget(card.label);
        row->addWidget(card.panel, 1);
        m_cards.append(card);
    }
    AppModel& model = m_services.model;
    for (auto signal : {&AppModel::allTimeWordsChanged, &AppModel::allTimeSecondsChanged, &AppModel::timedWordsChanged})
        connect(&model, signal, this, &HomeStatsGrid::refresh);
    // Connected to the full refresh() because that also sets the height, which depends on the
    // progress.
    connect(&page, &HomePage::layoutProgressChanged, this, &HomeStatsGrid::refresh);
    refresh();
}

std::optional<double> HomeStatsGrid::speechWPM(double allTimeSeconds, qint64 timedWords)
{
    // NaN needs its own test, since NaN < 30 is false and would pass. 300 timed words in 120
    // seconds give 150.
    if (std::isnan(allTimeSeconds) || allTimeSeconds < 30 || timedWords < 1)
        return std::nullopt;
    return double(timedWords) / (allTimeSeconds / 60);
}

// Typing 400 words at 40 per minute takes 600 seconds; spoken in 180 they save 420. There is no
// minimum of 30 seconds as for the speed, so 12 words in 10 seconds already count as 8 saved while
// the speed is still unmeasured.
std::optional<double> HomeStatsGrid::timeSavedSeconds(double allTimeSeconds, qint64 timedWords)
{
    // Written as a negation so that NaN is turned away as well.
    if (!(allTimeSeconds > 0) || timedWords < 1)
        return std::nullopt;
    // Speech slower than 40 words per minute would come out negative and counts as nothing saved.
    return std::max(0.0, double(timedWords) / 40 * 60 - allTimeSeconds);
}

QString HomeStatsGrid::formattedDuration(double seconds)
{
    // Must come before the cast below, which is undefined for NaN and infinity.
    if (!std::isfinite(seconds))
        return notMeasured;
    // Rounding comes before the limits are tested, so 59.6 seconds read "1m" and 0.4 read "0m".
    // From one minute on the rest is cut off: 119 seconds are still "1m".
    const qint64 s = qint64(std::round(seconds));
    if (s <= 0)
        return QStringLiteral("0m");
    if (s < 60)
        return QStringLiteral("<1m");
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char('m');
    const qint64 hours = s / 3600;
    const qint64 rest = s % 3600;
    // Drops an empty minutes part: 3630 seconds give "1h", 3725 give "1h 2m".
    if (rest < 60)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest / 60) + QLatin1Char('m');
}

QList<HomeStatsGrid::Stat> HomeStatsGrid::stats(qint64 allTimeWords, double allTimeSeconds, qint64 timedWords)
{
    // Grouped by the user's locale; the same text goes into the spoken sentence.
    const QString words = QLocale().toString(allTimeWords);
    const QString time = formattedDuration(allTimeSeconds);
    const std::optional<double> wpm = speechWPM(allTimeSeconds, timedWords);
    const std::optional<double> saved = timeSavedSeconds(allTimeSeconds, timedWords);
    const QString savedText = saved ? formattedDuration(*saved) : notMeasured;
    return {
        {QStringLiteral("Total words"), words, QStringLiteral("text.alignleft"), statBlue,
            words + QStringLiteral(" words dictated in total")},
        {QStringLiteral("Dictation time"), time, QStringLiteral("clock"), Theme::amber,
            QStringLiteral("Total dictation time ") + time},
        {QStringLiteral("Speed"), wpm ? wholeNumber(*wpm) + QStringLiteral(" wpm") : notMeasured,
            QStringLiteral("gauge.medium"), statOrange,
            wpm ? QStringLiteral("Average dictation speed ") + wholeNumber(*wpm) + QStringLiteral(" words per minute")
                : QStringLiteral("Dictation speed not measured yet")},
        {QStringLiteral("Saved vs typing"), savedText, QStringLiteral("bolt.fill"), Theme::lilac,
            saved ? QStringLiteral("Roughly ") + savedText + QStringLiteral(" saved compared to typing")
                  : QStringLiteral("Time saved not measured yet")},
    };
}

double HomeStatsGrid::minimumCardHeight(double layoutProgress)
{
    // 124 at progress 0, 148 at 1.
    return 124 + 24 * layoutProgress;
}

void HomeStatsGrid::refresh()
{
    const AppModel& model = m_services.model;
    const QList<Stat> shown = stats(model.allTimeWords(), model.allTimeSeconds(), model.timedWords());
    const int height = int(minimumCardHeight(m_page.layoutProgress()));
    // Relies on stats() returning the same number of entries in the same order for any input, as
    // the cards were made from it.
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_cards[i].value->setText(shown[i].value);
        m_cards[i].panel->setAccessibleName(shown[i].accessibility);
        m_cards[i].panel->setMinimumHeight(height);
    }
}
