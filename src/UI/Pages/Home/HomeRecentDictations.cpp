/*
 * Builds the list of recent dictations on the home page and keeps it in step with the history, the
 * notes and the page's own state. A change of the history or of its on/off switch goes through
 * rebuild, which throws away the widgets and makes either an empty card or the rows. Lighter
 * changes, such as expanding, copying or a changed note, only go through refreshRows, which pushes
 * fresh state into the existing rows. Which entry is expanded or marked as copied is kept on the
 * HomePage, not here, so rebuilding the rows does not lose it. The static functions work out
 * titles, times and the row to expand from their arguments alone.
 */
#include "UI/Pages/Home/HomeRecentDictations.h"

#include "Engine/Day/DayCalendar.h"
#include "Engine/EngineSettingsKeys.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Pages/Home/HomeRecentRow.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Stands in both for blank text and for text that has nothing left once punctuation is trimmed.
const QString untitled = QStringLiteral("Untitled dictation");

// Symbols such as "+" or "$" are not punctuation to QChar, so a title may still begin or end with
// one.
bool isTrimmed(QChar c)
{
    return c.isPunct() || c.isSpace();
}

} // namespace

HomeRecentDictations::HomeRecentDictations(HomePage& page, const ControlPageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_services(services)
{
    setObjectName(QStringLiteral("homeRecentDictations"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* header = new ThemeLabel(QStringLiteral("Recent dictations"),
        trackedFont(ThemeFonts::serif(15, QFont::DemiBold), -0.1), Theme::graphite, this);
    header->setContentsMargins(4, 0, 0, 0);
    header->setSelectable(true);
    column->addWidget(header);
    m_surface = new RoundedPanel(18, Theme::surface.at(0.76), Theme::edgeSoft, this);
    m_surface->setObjectName(QStringLiteral("recentSurface"));
    m_surfaceLayout = new QVBoxLayout(m_surface);
    m_surfaceLayout->setContentsMargins(0, 0, 0, 0);
    m_surfaceLayout->setSpacing(0);
    column->addWidget(m_surface);

    // The ids are recorded before any signal is connected, so the first historyChanged has a list
    // to compare with.
    for (const TranscriptEntry& entry : m_services.model.history())
        m_historyIDs.append(entry.id);
    AppModel& model = m_services.model;
    connect(&model, &AppModel::historyChanged, this, &HomeRecentDictations::historyChanged);
    connect(&model, &AppModel::historyEnabledChanged, this, &HomeRecentDictations::rebuild);
    if (m_services.notes)
        connect(m_services.notes, &BubbleNotesStore::notesChanged, this, &HomeRecentDictations::refreshRows);
    // Comes last because it fills m_surfaceLayout, which has to exist by then.
    rebuild();
}

HomeRecentDictations::~HomeRecentDictations() = default;

// Takes the front of the list, so it relies on the history being ordered newest first. A shorter
// history is returned whole.
QList<TranscriptEntry> HomeRecentDictations::recentEntries(const QList<TranscriptEntry>& history)
{
    return history.mid(0, maximumRows);
}

QStringList HomeRecentDictations::words(const QString& text)
{
    // Skipping empty parts keeps leading and repeated spaces out of the word count: "  a  b "
    // gives 2 words.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return text.split(whitespace, Qt::SkipEmptyParts);
}

// Makes a title from the first seven words of the first sentence, trimmed at both ends and
// capitalised. "so, hello there. More" is cut at the full stop and becomes "So, hello there".
QString HomeRecentDictations::title(const QString& text)
{
    const QString flat = words(text).join(QLatin1Char(' '));
    if (flat.isEmpty())
        return untitled;
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]"));
    const qsizetype end = flat.indexOf(sentenceEnd);
    const QString sentence = end < 0 ? flat : flat.left(end);
    QStringList picked = sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text that opens with a sentence mark leaves nothing before it, so the words of the whole
    // text are used instead: "...wait, what" becomes "Wait, what".
    if (picked.isEmpty())
        picked = flat.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString joined = picked.mid(0, 7).join(QLatin1Char(' '));
    qsizetype first = 0;
    while (first < joined.size() && isTrimmed(joined[first]))
        ++first;
    qsizetype last = joined.size();
    // Stopping at first keeps the range from turning negative when everything is trimmed: for "?!"
    // both indexes end at 2, the result is empty and the fallback title is used.
    while (last > first && isTrimmed(joined[last - 1]))
        --last;
    joined = joined.mid(first, last - first);
    if (joined.isEmpty())
        return untitled;
    // A surrogate pair is one character.
    const qsizetype head = joined[0].isHighSurrogate() && joined.size() > 1 ? 2 : 1;
    // Upper case can be longer than its source (ß becomes SS), so the remainder is cut from the
    // original string by head and not from the capitalised one.
    return joined.left(head).toUpper() + joined.mid(head);
}

// Each limit is exclusive and the divisions round down: 59 s is "Just now", 5400 s is "1h ago" and
// 604799 s is "6d ago". A date later than now gives a negative difference and also reads "Just
// now".
QString HomeRecentDictations::relative(const QDateTime& date, const QDateTime& now, const DayCalendar& calendar)
{
    const qint64 s = date.secsTo(now);
    if (s < 60)
        return QStringLiteral("Just now");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral("m ago");
    if (s < 86400)
        return QString::number(s / 3600) + QStringLiteral("h ago");
    if (s < 604800)
        return QString::number(s / 86400) + QStringLiteral("d ago");
    return calendar.format(date, QStringLiteral("MMMd"));
}

// Gives a line such as "5m ago · 12 words". Only a count of exactly 1 drops the plural, so empty
// text reads "0 words".
QString HomeRecentDictations::meta(const TranscriptEntry& entry, const QDateTime& now, const DayCalendar& calendar)
{
    const qsizetype count = words(entry.text).size();
    return relative(entry.date, now, calendar) + QStringLiteral(" · ") + QString::number(count)
        + QStringLiteral(" word") + (count == 1 ? QString() : QStringLiteral("s"));
}

// Moves the expansion to a new arrival only if the reader was on the previous newest entry or has
// no visible row open. With [A, B] becoming [N, A, B], an expanded A moves to N while an expanded
// B stays. With nothing expanded, N opens. An emptied history gives no expansion.
std::optional<QUuid> HomeRecentDictations::followNewest(
    const QList<QUuid>& before, const QList<QUuid>& after, const std::optional<QUuid>& expanded)
{
    if (before == after)
        return expanded;
    const QList<QUuid> recent = after.mid(0, maximumRows);
    const std::optional<QUuid> newest = after.isEmpty() ? std::nullopt : std::optional<QUuid>(after.first());
    // An entry can still be in the history and yet be pushed past maximumRows. It has no row any
    // more, so the newest takes over.
    if (!expanded || !recent.contains(*expanded))
        return newest;
    // The last condition matters when an older entry is removed: the expanded entry is still
    // first, so it stays open.
    if (!before.isEmpty() && *expanded == before.first() && newest != *expanded)
        return newest;
    return expanded;
}

// Notes are matched by their whole text, not by an id, so two dictations with the same words both
// count as saved, and a note whose text was changed no longer matches.
bool HomeRecentDictations::isSaved(const TranscriptEntry& entry) const
{
    if (!m_services.notes)
        return false;
    // Both sides are decomposed first, so that "é" as one code point equals "e" followed by a
    // combining accent.
    const QString text = entry.text.normalized(QString::NormalizationForm_D);
    for (const BubbleNote& note : m_services.notes->notes()) {
        if (note.text.normalized(QString::NormalizationForm_D) == text)
            return true;
    }
    return false;
}

void HomeRecentDictations::historyChanged()
{
    QList<QUuid> ids;
    for (const TranscriptEntry& entry : m_services.model.history())
        ids.append(entry.id);
    const QList<QUuid> before = m_historyIDs;
    m_historyIDs = ids;
    // m_variant still describes what the last rebuild showed. The expansion is settled before
    // rebuild runs, because the new rows read it from the page.
    if (m_variant == Variant::list && before != ids)
        m_page.expandedEntryID = followNewest(before, ids, m_page.expandedEntryID);
    rebuild();
}

// The page holds a single id, so opening one row closes the one that was open, and toggling the
// open row leaves none.
void HomeRecentDictations::toggleExpanded(const QUuid& id)
{
    m_page.expandedEntryID = m_page.expandedEntryID == id ? std::nullopt : std::optional<QUuid>(id);
    refreshRows();
}

void HomeRecentDictations::copy(const TranscriptEntry& entry)
{
    m_services.pasteboard.clearContents();
    m_services.pasteboard.setString(entry.text, false);
    // Marked before the refresh so that the row already reads "Copied" when it is redrawn.
    m_page.copiedEntryID = entry.id;
    refreshRows();
    // The reset is never cancelled: a later copy of another entry simply outlives it.
    QPointer<HomePage> page(&m_page);
    // The page and this widget are guarded separately, since either may be gone when the delay
    // ends. The mark belongs to the page and is cleared even if this widget no longer exists.
    QPointer<HomeRecentDictations> self(this);
    const QUuid id = entry.id;
    m_services.mainQueue.after(copiedSeconds, [page, self, id] {
        if (!page || page->copiedEntryID != id)
            return;
        page->copiedEntryID.reset();
        if (self)
            self->refreshRows();
    });
}

// Does not mark the row itself: it turns to "Saved" only once a refresh finds the text among the
// notes. Without a bubble controller the call does nothing.
void HomeRecentDictations::saveAsNote(const TranscriptEntry& entry)
{
    if (m_services.bubble)
        m_services.bubble->present(entry.text, entry.appBundleID, entry.appName);
}

QWidget* HomeRecentDictations::makeEmptyCard(const QString& title, const QString& message, bool withAction)
{
    auto* card = new QWidget(m_surface);
    card->setObjectName(QStringLiteral("recentEmpty"));
    card->setMinimumHeight(96);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    row->addWidget(new SymbolBadge(withAction ? QStringLiteral("lock.shield") : QStringLiteral("text.quote"), 15,
        Theme::forest, 36, Theme::forest.at(0.08), card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLabel = new ThemeLabel(title, ThemeFonts::sans(13.5, QFont::DemiBold), Theme::graphite, card);
    titleLabel->setObjectName(QStringLiteral("recentEmptyTitle"));
    titleLabel->setSelectable(true);
    auto* messageLabel = new ThemeLabel(message, ThemeFonts::sans(11.5), Theme::graphiteMuted, card);
    messageLabel->setWordWrap(true);
    messageLabel->setSelectable(true);
    // Title and message 3 pt apart, centred together in the card's height.
    texts->addStretch(1);
    texts->addWidget(titleLabel);
    texts->addWidget(messageLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The spacer is 8 − 14 = −6, which takes back part of the layout's own spacing ahead of the
    // button.
    row->addSpacing(8 - row->spacing());
    if (withAction) {
        auto* turnOn = new MirvaneButton(
            QStringLiteral("Turn on history"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, card);
        turnOn->setObjectName(QStringLiteral("turnOnHistory"));
        connect(turnOn, &QAbstractButton::clicked, this, [this] {
            // The switch is written to the model, whose change signal is connected to rebuild, and
            // to the defaults under historyEnabled.
            m_services.model.setHistoryEnabled(true);
            m_services.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        });
        row->addWidget(turnOn);
    }
    return card;
}

// Replaces everything on the surface and sets m_variant to match. A switched-off history is
// checked first, so its card is shown even when the model still has entries.
void HomeRecentDictations::rebuild()
{
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem* item = m_surfaceLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers refer to the widgets just deleted and must not outlive them.
    m_rows.clear();
    m_dividers = 0;
    m_emptyCard = nullptr;
    const AppModel& model = m_services.model;
    const QList<TranscriptEntry> entries = recentEntries(model.history());
    // Kept so the code below can tell a list that has just appeared from one being rebuilt. In the
    // second case a row the user closed is not reopened here.
    const Variant before = m_variant;
    if (!model.historyEnabled()) {
        m_variant = Variant::historyOff;
        m_emptyCard = makeEmptyCard(
            QStringLiteral("History is off"), QStringLiteral("Recent dictations aren’t kept on this computer."), true);
        m_surfaceLayout->addWidget(m_emptyCard);
        return;
    }
    if (entries.isEmpty()) {
        m_variant = Variant::empty;
        m_emptyCard = makeEmptyCard(
            QStringLiteral("Nothing here yet"), QStringLiteral("Your next dictation will appear here."), false);
        m_surfaceLayout->addWidget(m_emptyCard);
        return;
    }
    m_variant = Variant::list;
    // The list comes on screen: the newest row opens when none is.
    if (before != Variant::list && !m_page.expandedEntryID)
        m_page.expandedEntryID = entries.first().id;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TranscriptEntry& entry = entries[i];
        // An entry without a bundle id passes a null icon, for which the row draws its own tile.
        const QIcon icon = entry.appBundleID ? m_services.model.appIcon(*entry.appBundleID) : QIcon();
        auto* row = new HomeRecentRow(entry, icon, m_surface);
        connect(row, &HomeRecentRow::toggleRequested, this, [this, id = entry.id] { toggleExpanded(id); });
        // The entry is captured by value, because entries is local and gone by the time the button
        // is clicked.
        connect(row, &HomeRecentRow::copyRequested, this, [this, entry] { copy(entry); });
        connect(row, &HomeRecentRow::saveRequested, this, [this, entry] { saveAsNote(entry); });
        m_surfaceLayout->addWidget(row);
        m_rows.append(row);
        // Dividers stand only between rows: 4 entries get 3 and a single entry gets none.
        if (i + 1 < entries.size()) {
            auto* holder = new QWidget(m_surface);
            holder->setObjectName(QStringLiteral("recentDivider"));
            auto* padded = new QHBoxLayout(holder);
            padded->setContentsMargins(18, 0, 18, 0);
            auto* line = new RoundedPanel(0, Theme::edgeSoft, FixedColor::clear, holder);
            line->setFixedHeight(1);
            padded->addWidget(line);
            m_surfaceLayout->addWidget(holder);
            ++m_dividers;
        }
    }
    // New rows have no title, meta line or state until this call gives them theirs.
    refreshRows();
}

void HomeRecentDictations::refreshRows()
{
    // Read once so that all rows measure their age from the same moment.
    const QDateTime now = m_services.clock.now();
    for (HomeRecentRow* row : m_rows) {
        const QUuid id = row->entry().id;
        row->set(m_page.expandedEntryID == id, m_page.copiedEntryID == id, isSaved(row->entry()), now,
            m_page.reduceMotion());
    }
}
