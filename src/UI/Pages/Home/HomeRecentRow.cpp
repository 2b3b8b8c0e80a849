/*
 * Builds the widgets of one dictation row and redraws them from state handed in from outside. The
 * constructor lays out the parts and forwards button clicks as the row's signals. It leaves the
 * title, meta line, icons and margins unset, so set has to be called before the row is fit to
 * show. After that, set may be called any number of times, since it derives the whole look from
 * its arguments and the stored entry. The row does not expand, copy or save by itself: the owner
 * reacts to a signal and calls set again.
 */
#include "UI/Pages/Home/HomeRecentRow.h"

#include "Engine/Day/DayCalendar.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomeRecentDictations.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTransform>
#include <QVBoxLayout>

namespace {

// The summary: a flat button the size of its texts.
class SummaryButton final : public QAbstractButton
{
public:
    explicit SummaryButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    // A minimum width of 0 lets the row become narrower than its texts, while the height they need
    // is kept.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so it has to be overridden. Nothing is
    // painted because the child labels draw the content.
    void paintEvent(QPaintEvent*) override { }
};

// The upward chevron is the downward one turned by 180 degrees, so both come from the same
// pictogram.
QIcon chevronIcon(bool up)
{
    const QIcon down = Pictograms::icon(PictogramFamily::overlay, QStringLiteral("chevron.down"), 11.5);
    if (!up)
        return down;
    const QPixmap pixmap = down.pixmap(QSize(32, 32));
    return QIcon(pixmap.transformed(QTransform().rotate(180)));
}

} // namespace

// Keeps its own copy of the entry, so the row does not depend on the list it was made from.
HomeRecentRow::HomeRecentRow(const TranscriptEntry& entry, const QIcon& appIcon, QWidget* parent)
    : RoundedPanel(17, FixedColor::clear, FixedColor::clear, parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("recentRow"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    auto* summaryLine = new QHBoxLayout;
    summaryLine->setSpacing(12);

    // A null icon means that no app picture is available, and a document badge takes its place.
    // Either widget ends up in m_source.
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(appIcon.pixmap(QSize(36, 36)));
        icon->setFixedSize(36, 36);
        icon->setScaledContents(true);
        m_source = icon;
    } else {
        auto* tile
            = new SymbolBadge(QStringLiteral("text.document"), 15, Theme::forest, 34, Theme::surfaceRaised, this);
        tile->setCornerRadius(9);
        tile->setBorder(Theme::forest.at(0.13));
        m_source = tile;
    }
    m_source->setObjectName(QStringLiteral("recentSource"));
    m_source->setAttribute(Qt::WA_TransparentForMouseEvents);
    summaryLine->addWidget(m_source);

    m_summary = new SummaryButton(this);
    m_summary->setObjectName(QStringLiteral("recentSummary"));
    auto* texts = new QVBoxLayout(m_summary);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    m_title = new ThemeLabel(QString(), ThemeFonts::serif(13, QFont::DemiBold), Theme::graphite, m_summary);
    m_title->setObjectName(QStringLiteral("recentTitle"));
    // Ignoring the width hint keeps a long title from widening the row; the label takes whatever
    // width is left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_meta = new ThemeLabel(QString(), ThemeFonts::sans(10.5, QFont::Medium), Theme::graphiteMuted, m_summary);
    m_meta->setObjectName(QStringLiteral("recentMeta"));
    for (ThemeLabel* label : {m_title, m_meta}) {
        // The labels cover the button. Without this they would be the target of the mouse instead
        // of the button beneath them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    // The stretch gives all spare width to the summary, which keeps the actions and the chevron at
    // the right edge.
    summaryLine->addWidget(m_summary, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    m_copy = new MirvaneButton(QStringLiteral("Copy"), MirvaneButtonVariant::quiet, MirvaneButtonSize::regular, this);
    m_copy->setObjectName(QStringLiteral("recentCopy"));
    m_copy->setToolTip(QStringLiteral("Copy transcript"));
    m_save = new MirvaneButton(
        QStringLiteral("Save as note"), MirvaneButtonVariant::quiet, MirvaneButtonSize::regular, this);
    m_save->setObjectName(QStringLiteral("recentSave"));
    actions->addWidget(m_copy);
    actions->addWidget(m_save);
    summaryLine->addLayout(actions);

    auto* chevron = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact, this);
    chevron->setObjectName(QStringLiteral("recentChevron"));
    m_chevron = chevron;
    summaryLine->addWidget(m_chevron);
    column->addLayout(summaryLine);

    // The full text is set once, since the entry of a row does not change. Later calls of set only
    // limit its height and show or hide it.
    m_full = new ThemeLabel(m_entry.text, ThemeFonts::serif(12.5), Theme::graphiteSoft, this);
    m_full->setObjectName(QStringLiteral("recentFullText"));
    m_full->setWordWrap(true);
    m_full->setSelectable(true);
    m_full->setContentsMargins(0, 14, 0, 0);
    m_full->hide();
    column->addWidget(m_full);

    // The summary and the chevron ask for the same thing, so a click on either reaches the owner
    // as one kind of request.
    connect(m_summary, &QAbstractButton::clicked, this, &HomeRecentRow::toggleRequested);
    connect(m_chevron, &QAbstractButton::clicked, this, &HomeRecentRow::toggleRequested);
    connect(m_copy, &QAbstractButton::clicked, this, &HomeRecentRow::copyRequested);
    connect(m_save, &QAbstractButton::clicked, this, &HomeRecentRow::saveRequested);
}

// Each property is written for both outcomes of its flag, so a row can go back from "Copied" or
// expanded without leftovers. A property added for one state needs its counterpart for the other.
void HomeRecentRow::set(bool expanded, bool copied, bool saved, const QDateTime& now, bool reduceMotion)
{
    m_expanded = expanded;
    const QString title = HomeRecentDictations::title(m_entry.text);
    const QString meta = HomeRecentDictations::meta(m_entry, now, DayCalendar::current());
    m_title->setText(title);
    m_meta->setText(meta);
    m_summary->setAccessibleName((expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + title);
    // With an appName of "Editor" this reads "Dictated in Editor. 5m ago · 12 words"; without one
    // it is the meta line alone.
    m_summary->setAccessibleDescription(
        m_entry.appName ? QStringLiteral("Dictated in ") + *m_entry.appName + QStringLiteral(". ") + meta : meta);

    m_copy->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setIcon(Pictograms::icon(
        PictogramFamily::overlay, copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 12));
    m_copy->setButtonStyle(
        {copied ? MirvaneButtonVariant::chip : MirvaneButtonVariant::quiet, MirvaneButtonSize::regular});
    m_copy->setAccessibleName(copied ? QStringLiteral("Copied") : QStringLiteral("Copy transcript"));

    m_save->setText(saved ? QStringLiteral("Saved") : QStringLiteral("Save as note"));
    m_save->setIcon(Pictograms::icon(
        PictogramFamily::overlay, saved ? QStringLiteral("checkmark") : QStringLiteral("note.text.badge.plus"), 12));
    m_save->setButtonStyle(
        {saved ? MirvaneButtonVariant::chip : MirvaneButtonVariant::quiet, MirvaneButtonSize::regular});
    // A saved entry cannot be requested again from this row, whereas Copy stays enabled after
    // copying.
    m_save->setEnabled(!saved);
    m_save->setToolTip(saved ? QStringLiteral("Already saved as a floating note")
                             : QStringLiteral("Keep this transcript as a floating note"));
    m_save->setAccessibleName(saved ? QStringLiteral("Saved as note") : QStringLiteral("Save as note"));

    m_chevron->setIcon(chevronIcon(expanded));
    const QString chevronText = expanded ? QStringLiteral("Collapse dictation") : QStringLiteral("Expand dictation");
    m_chevron->setToolTip(chevronText);
    m_chevron->setAccessibleName(chevronText);

    // Passed on at each call, so a changed motion preference reaches the buttons with the next
    // refresh.
    for (MirvaneButton* button : {m_copy, m_save, m_chevron})
        button->setReduceMotion(reduceMotion);
    // Six lines at most.
    m_full->setMaximumHeight(14 + m_full->fontMetrics().lineSpacing() * 6 + 3 * 5);
    m_full->setVisible(expanded);
    // The collapsed row uses tighter vertical margins, 12 instead of 16, along with the lower
    // minimum height below.
    layout()->setContentsMargins(18, expanded ? 16 : 12, 18, expanded ? 16 : 12);
    setMinimumHeight(expanded ? 128 : 62);
    // Only the expanded row looks like a card; collapsed, its fill and border are clear and the
    // surface behind shows through.
    setFill(expanded ? Theme::surface.at(0.96) : FixedColor::clear);
    setBorder(expanded ? Theme::edge : FixedColor::clear);
}
