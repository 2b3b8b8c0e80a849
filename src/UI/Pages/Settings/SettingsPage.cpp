/*
 * Builds the settings page as a header over a scrolling body that holds two columns in one grid,
 * and moves the same two column widgets between side by side and stacked as the body width crosses
 * a breakpoint. A resize of the body reaches eventFilter, which passes the width to
 * setContentWidth, and that calls arrange when the wide or stacked state flips. Both columns have
 * to be built before arrange and applyReduceMotion run, because these use them without a null
 * check. The service objects are held by reference and must outlive the page.
 */
#include "UI/Pages/Settings/SettingsPage.h"

#include "Platform/Session/ReduceMotion.h"
#include "UI/Control/PageHeader.h"
#include "UI/Pages/Feedback/FeedbackSheet.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PageSheet.h"
#include "UI/Pages/Settings/AccountCard.h"
#include "UI/Pages/Settings/AppearanceSection.h"
#include "UI/Pages/Settings/ModelChoiceSection.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SoundFeedbackBlock.h"
#include "UI/Pages/Settings/StartAtLoginActions.h"
#include "UI/Pages/Settings/StartupSection.h"
#include "UI/Pages/Settings/StatusRowButton.h"
#include "UI/Pages/Settings/SystemAccessCard.h"
#include "UI/Pages/Settings/TranscriptionSection.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsPage::SettingsPage(
    SettingsPageServices services, double statusRailWidth, double wideBreakpoint, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_statusRailWidth(statusRailWidth)
    , m_wideBreakpoint(wideBreakpoint)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageHeader(tr("Settings"), tr("Privacy, appearance & advanced controls"), Theme::ink,
        QStringLiteral("home-card-usage"), nullptr, this));

    auto* columns = new QWidget;
    columns->setObjectName(QStringLiteral("settingsColumns"));
    m_columns = new QGridLayout(columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    // Both columns are stored before the filter goes on the body, since a resize from then on can
    // lead straight into arrange.
    m_preferences = buildPreferenceColumn();
    m_status = buildStatusColumn();

    m_measured = new QWidget;
    auto* measuredLayout = new QVBoxLayout(m_measured);
    measuredLayout->setContentsMargins(0, 0, 0, 0);
    measuredLayout->addWidget(PageColumn::wrap(columns, QMargins(32, 0, 32, 32)));
    measuredLayout->addStretch(1);
    // The body inside the scroll area is watched rather than the page, so the breakpoint is
    // compared with the width the columns really get.
    m_measured->installEventFilter(this);
    page->addWidget(PageColumn::scrollArea(m_measured, false), 1);

    connect(&m_services.reduceMotion, &ReduceMotion::changed, this, &SettingsPage::applyReduceMotion);
    // The signal reports later changes, so the current setting is applied once by hand.
    applyReduceMotion();
    // The page starts stacked, as m_wide is false until a width has been measured.
    arrange();
}

QString SettingsPage::versionString()
{
    return FeedbackSheet::versionString();
}

QWidget* SettingsPage::buildPreferenceColumn()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("preferenceColumn"));
    column->setMaximumWidth(preferenceColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made here rather than inside the appearance section because the page keeps its own pointer,
    // through which applyReduceMotion reaches it.
    m_sounds = new SoundFeedbackBlock(m_services.model, m_services.sounds);
    m_appearance = new AppearanceSection(m_services.model, m_services.defaults, m_sounds, column);
    layout->addWidget(m_appearance);
    layout->addWidget(SettingsBlocks::sectionHairline());
    layout->addWidget(new TranscriptionSection(m_services.model, column));
    layout->addWidget(SettingsBlocks::sectionHairline());
    layout->addWidget(new ModelChoiceSection(m_services.model, m_services.defaults, m_services.runtime, column));
    layout->addWidget(SettingsBlocks::sectionHairline());
    layout->addWidget(
        new StartupSection(m_services.model, m_services.startAtLogin, m_services.installLocation, column));
    layout->addSpacing(28);
    // The kit's face of equal-width digits.
    auto* footer
        = new PageLabel(versionString(), ThemeFonts::mono(11, QFont::Medium), Theme::muted.at(0.85), false, column);
    footer->setObjectName(QStringLiteral("versionFooter"));
    layout->addWidget(footer);
    return column;
}

QWidget* SettingsPage::buildStatusColumn()
{
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("statusColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(new SystemAccessCard(m_services.model, m_services.permissions, column));
    layout->addWidget(new AccountCard(m_services.model, m_services.account, column));
    auto* feedback = new StatusRowButton(QStringLiteral("bubble.left.and.text.bubble.right"), tr("Send feedback"),
        tr("Bugs, ideas, or a hand with something"), Theme::orange, true, column);
    feedback->setObjectName(QStringLiteral("sendFeedback"));
    feedback->setToolTip(tr("Tell us what's working and what isn't"));
    connect(feedback, &QAbstractButton::clicked, this, &SettingsPage::showFeedback);
    layout->addWidget(feedback);
    auto* quit = new StatusRowButton(
        QStringLiteral("power"), tr("Quit Mirvane"), tr("Close the app completely"), Theme::signal, false, column);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setToolTip(tr("Quit mirvane"));
    // The callback is optional, and calling an empty std::function throws, hence the test before
    // the call.
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_services.quit)
            m_services.quit();
        else
            QCoreApplication::quit();
    });
    layout->addWidget(quit);
    layout->addStretch(1);
    return column;
}

// The breakpoint itself counts as wide: with the default of 860, a width of 860 gives two columns
// and 859 stacks them. The width is recorded even when the layout stays as it is, so
// contentWidth() keeps up with each call.
void SettingsPage::setContentWidth(double width)
{
    m_contentWidth = width;
    const bool wide = width >= m_wideBreakpoint;
    // Most steps of a window drag stay on one side of the breakpoint; leaving here spares the grid
    // a rebuild for each of them.
    if (wide == m_wide)
        return;
    m_wide = wide;
    arrange();
}

// Takes both columns out of the grid and puts them back in the cells for the current state.
// Removing a widget from a layout does not delete it, so the columns keep their contents and state
// across the switch.
void SettingsPage::arrange()
{
    m_columns->removeWidget(m_preferences);
    m_columns->removeWidget(m_status);
    m_columns->setColumnStretch(0, 0);
    m_columns->setColumnStretch(1, 0);
    if (m_wide) {
        m_columns->setHorizontalSpacing(wideColumnGap);
        m_columns->setVerticalSpacing(0);
        // Equal limits pin the rail. With the defaults at a body width of 860, the side insets
        // leave 860 - 64 = 796, and the preferences get 796 - 292 - 36 = 468.
        m_status->setMinimumWidth(int(m_statusRailWidth));
        m_status->setMaximumWidth(int(m_statusRailWidth));
        m_columns->addWidget(m_preferences, 0, 0, Qt::AlignTop);
        m_columns->addWidget(m_status, 0, 1, Qt::AlignTop);
        m_columns->setColumnStretch(0, 1);
    } else {
        m_columns->setHorizontalSpacing(0);
        m_columns->setVerticalSpacing(narrowRowGap);
        // A widget keeps its earlier limits, so both are written in either branch; without this
        // line the rail's minimum would survive into the stacked layout.
        m_status->setMinimumWidth(0);
        m_status->setMaximumWidth(narrowStatusColumnWidth);
        m_columns->addWidget(m_preferences, 0, 0, Qt::AlignTop);
        m_columns->addWidget(m_status, 1, 0, Qt::AlignTop);
        m_columns->setColumnStretch(0, 1);
    }
}

FeedbackSheet* SettingsPage::feedbackSheet() const
{
    return m_feedbackSheet.data();
}

// Allows one sheet at a time: a further call while one exists does nothing. Closing deletes the
// sheet, which clears the QPointer, so the next call builds a new one.
void SettingsPage::showFeedback()
{
    if (m_feedbackSheet)
        return;
    m_feedbackSheet = new FeedbackSheet(m_services.model, m_services.tasks, m_services.mainQueue, this);
    m_feedbackSheet->setAttribute(Qt::WA_DeleteOnClose);
    PageSheet::present(*m_feedbackSheet, *this);
}

void SettingsPage::applyReduceMotion()
{
    const bool on = m_services.reduceMotion.isOn();
    m_appearance->setReduceMotion(on);
    m_sounds->setReduceMotion(on);
}

// Runs at each showing of the page, not just the first, so coming back to it refreshes the login
// state too.
void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_services.startAtLogin.refresh();
}

// Qt delivers a resize after the new geometry is set, so width() is already the new value. The
// event is observed and not consumed, so the body still handles it.
bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_measured && event->type() == QEvent::Resize)
        setContentWidth(m_measured->width());
    return QWidget::eventFilter(watched, event);
}
