/*
 * Builds the home page as a fixed header above a scroll area and decides which column the scroll
 * area holds. Model signals lead to refresh(), which updates the subtitle, works out the variant
 * and calls rebuildColumn() when the variant differs from the one shown. The tutorial flags live
 * in the page, not in the column, so they survive such a rebuild. Separately, resizes of the
 * viewport lead to centreContent(), which gives header and column the same side margins, and then
 * to layoutProgressChanged().
 */
#include "UI/Pages/Home/HomePage.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Session/ReduceMotion.h"
#include "UI/AppModel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/FirstDictationTutorial.h"
#include "UI/Pages/Home/HomeAIFormattingCard.h"
#include "UI/Pages/Home/HomeDesktopNotices.h"
#include "UI/Pages/Home/HomeModelDownloadNotice.h"
#include "UI/Pages/Home/HomePermissionChecklist.h"
#include "UI/Pages/Home/HomeRecentDictations.h"
#include "UI/Pages/Home/HomeRecoveryNotice.h"
#include "UI/Pages/Home/HomeShortcutCard.h"
#include "UI/Pages/Home/HomeSpeechRepairNotice.h"
#include "UI/Pages/Home/HomeStatsGrid.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/UISettingsKeys.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

HomePage::HomePage(
    const ControlPageServices& services, std::function<void()> openSettings, HomePageLayout layout, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_openSettings(std::move(openSettings))
    , m_layout(layout)
    , m_lastDictationCount(services.model.dictationCount())
{
    setObjectName(QStringLiteral("homePage"));
    buildUi();
    connectSignals();
    refresh();
}

HomePage::~HomePage() = default;

bool HomePage::isBusy(DictationState state)
{
    return state != DictationState::idle && state != DictationState::recording;
}

// Maps the width linearly from 640 up to the maximum. With a maximum of 1040, a width of 840 gives
// 200 / 400 = 0.5, and an unmeasured width of 0 gives 80 / 400 = 0.2. The divisor is at least 1,
// so a maximum of 640 or less cannot divide by zero or flip the sign.
double HomePage::layoutProgress(double columnWidth, double contentMaxWidth)
{
    const double numerator = columnWidth > 0 ? columnWidth - 640 : 80;
    const double divisor = std::max(contentMaxWidth - 640, 1.0);
    const double progress = numerator / divisor;
    // NaN is caught here because std::min() below would pass it on.
    if (std::isnan(progress) || progress < 0)
        return 0;
    return std::min(progress, 1.0);
}

// The first match wins: a missing permission hides a shortcut problem, and a shortcut problem
// hides the tutorial line. An empty recovery compares unequal to each value and falls through.
QString HomePage::subtitle(bool permissionsGranted, std::optional<ShortcutRecovery> recovery, bool tutorialActive)
{
    if (!permissionsGranted)
        return QStringLiteral("A quick setup, then Mirvane can listen and type in any app.");
    if (recovery == ShortcutRecovery::relaunchRequired || recovery == ShortcutRecovery::relaunchDidNotHelp)
        return QStringLiteral("One last step and your shortcut is live.");
    if (recovery == ShortcutRecovery::secureInput)
        return QStringLiteral("Almost there — another app is holding the keyboard for a moment.");
    if (tutorialActive)
        return QStringLiteral("You're set up — let's get your first dictation done.");
    return QStringLiteral("The privacy you deserve — every word stays on this computer.");
}

bool HomePage::isBusy() const
{
    return isBusy(m_services.model.state());
}

bool HomePage::tutorialActive() const
{
    const AppModel& model = m_services.model;
    // The second half keeps the tutorial up after the first dictation even if the model no longer
    // calls it pending. Dismissal ends that half.
    return model.tutorialPending() || (m_tutorialContinues && !model.tutorialDismissed());
}

HomeVariant HomePage::variant() const
{
    const AppModel& model = m_services.model;
    // Permissions come before the tutorial, so losing one of them brings back the setup column
    // even in the middle of the tutorial.
    if (!(model.micGranted() && model.accessibilityGranted()))
        return HomeVariant::setup;
    return tutorialActive() ? HomeVariant::tutorial : HomeVariant::everyday;
}

QString HomePage::subtitle() const
{
    const AppModel& model = m_services.model;
    return subtitle(model.micGranted() && model.accessibilityGranted(), model.shortcutRecovery(), tutorialActive());
}

bool HomePage::reduceMotion() const
{
    return m_services.reduceMotion.isOn();
}

// Sets the dismissal in the model for this run and in the defaults for later ones. Both page flags
// are cleared before refresh(), so that variant() no longer sees a continuing tutorial.
void HomePage::finishTutorial()
{
    m_services.model.setTutorialDismissed(true);
    m_services.defaults.setBoolean(UISettingsKeys::tutorialDismissed, true);
    m_tutorialContinues = false;
    m_tutorialSuccess = false;
    refresh();
}

void HomePage::buildUi()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("homeHeader"));
    auto* texts = new QVBoxLayout(header);
    const int padding = int(m_layout.contentPadding);
    texts->setContentsMargins(padding, 27, padding, 20);
    texts->setSpacing(5);
    auto* title = new ThemeLabel(
        QStringLiteral("Home"), trackedFont(ThemeFonts::sans(25, QFont::DemiBold), -0.5), Theme::graphite, header);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setSelectable(true);
    m_subtitle = new ThemeLabel(QString(), ThemeFonts::sans(12.5), Theme::graphiteMuted, header);
    m_subtitle->setObjectName(QStringLiteral("homeSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSelectable(true);
    texts->addWidget(title);
    texts->addWidget(m_subtitle);
    m_header = texts;
    page->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The viewport is watched rather than the page, since its width is what the column really
    // gets.
    m_scroll->viewport()->installEventFilter(this);
    page->addWidget(m_scroll, 1);
}

void HomePage::connectSignals()
{
    AppModel& model = m_services.model;
    // The loop works because these signals share one signature; a signal with other parameters
    // would not fit in the list.
    for (auto signal : {&AppModel::micGrantedChanged, &AppModel::accessibilityGrantedChanged,
             &AppModel::tutorialDismissedChanged, &AppModel::shortcutRecoveryChanged, &AppModel::stateChanged})
        connect(&model, signal, this, &HomePage::refresh);
    connect(&model, &AppModel::dictationCountChanged, this, &HomePage::dictationCountChanged);
}

// Detects the step from no dictations to at least one. A change from 0 to 1 lets the tutorial
// continue, while 5 to 6 does not. A count that falls back to 0 and rises again counts as a first
// dictation too, unless the tutorial was dismissed.
void HomePage::dictationCountChanged()
{
    const AppModel& model = m_services.model;
    const qint64 old = m_lastDictationCount;
    const qint64 now = model.dictationCount();
    m_lastDictationCount = now;
    if (old == 0 && now >= 1 && !model.tutorialDismissed() && model.micGranted() && model.accessibilityGranted())
        m_tutorialContinues = true;
    refresh();
}

void HomePage::refresh()
{
    m_subtitle->setText(subtitle());
    const HomeVariant shown = variant();
    // Model signals arrive often, so the column is rebuilt for a new variant only; otherwise each
    // state change would recreate the cards and scroll to the top. The optional is empty at first,
    // which forces the first build.
    if (m_shownVariant != shown) {
        m_shownVariant = shown;
        rebuildColumn();
    }
    if (m_tutorial)
        m_tutorial->setSuccess(m_tutorialSuccess);
}

// Needs m_shownVariant to be set, as refresh() does just before the call. The new column is put
// together in a holder without a parent, and setWidget() then takes ownership of it and deletes
// the previous holder with its sections.
void HomePage::rebuildColumn()
{
    // A new column starts again at the top.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("homeColumnHolder"));
    auto* centring = new QVBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(holder);
    m_column->setObjectName(QStringLiteral("homeColumn"));
    auto* sections = new QVBoxLayout(m_column);
    m_sections = sections;
    sections->setSpacing(int(m_layout.sectionSpacing));
    // m_sections already points to the new layout here, so the new column gets its margins before
    // it is shown.
    centreContent();
    centring->addWidget(m_column);

    sections->addWidget(new HomeRecoveryNotice(m_services, m_column));
    sections->addWidget(new HomeDesktopNotices(m_services.model, m_column));
    sections->addWidget(new HomeSpeechRepairNotice(m_services.model, m_column));
    sections->addWidget(new HomeModelDownloadNotice(m_services.model, m_column));
    // The old tutorial goes away with the old holder. Without this reset, refresh() would call
    // setSuccess() on a deleted widget after a change to another variant.
    m_tutorial = nullptr;
    switch (*m_shownVariant) {
    case HomeVariant::setup:
        sections->addWidget(new HomePermissionChecklist(m_services, m_openSettings, m_column));
        break;
    case HomeVariant::tutorial:
        m_tutorial = new FirstDictationTutorial(
            m_services, m_tutorialSuccess, [this] { finishTutorial(); }, m_column);
        connect(m_tutorial, &FirstDictationTutorial::dictationReachedPracticeBox, this, [this] {
            // Kept in the page so that a tutorial built later starts with the same success state;
            // refresh() passes it to the present one.
            m_tutorialSuccess = true;
            refresh();
        });
        sections->addWidget(m_tutorial);
        break;
    case HomeVariant::everyday:
        sections->addWidget(new HomeShortcutCard(*this, m_services, m_column));
        sections->addWidget(new HomeStatsGrid(*this, m_services, m_column));
        sections->addWidget(new HomeAIFormattingCard(m_services, m_column));
        sections->addWidget(new HomeRecentDictations(*this, m_services, m_column));
        break;
    }
    sections->addStretch(1);
    m_scroll->setWidget(holder);
    // Has to follow setWidget(), which turns background filling on; off, the canvas colour painted
    // by the page shows through.
    holder->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setValue(0);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const double width = m_scroll->viewport()->width();
        // A change of height alone needs no new margins and sends no signal.
        if (width != m_contentColumnWidth) {
            m_contentColumnWidth = width;
            centreContent();
            Q_EMIT layoutProgressChanged();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HomePage::centreContent()
{
    // The padded column is at most contentMaxWidth wide and centred; wider pages widen the margins.
    const double available = m_contentColumnWidth > 0 ? m_contentColumnWidth : width();
    // With the default measures, a width of 1400 gives 28 + (1400 - 1040) / 2 = 208 on either
    // side. At 900 the difference is negative, so the padding of 28 remains.
    const int side = int(m_layout.contentPadding + std::max(0.0, (available - m_layout.contentMaxWidth) / 2));
    if (m_header)
        m_header->setContentsMargins(side, 27, side, 20);
    if (m_sections) {
        m_sections->setContentsMargins(side, 0, side, 32);
        // Applies the margins at once, so that they are in place when eventFilter() emits
        // layoutProgressChanged().
        m_sections->activate();
    }
}

void HomePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::canvas, this));
}
