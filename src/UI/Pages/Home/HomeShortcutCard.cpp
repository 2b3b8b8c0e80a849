/*
 * Shows the state of dictation as a card: a row with a dot, a status text and a mode pill, and
 * below it a centred keycap with a hint. The constructor builds the widgets once and ties six
 * model signals to refresh(), which reads the model afresh and pushes texts, colours and the
 * enabled state into them. Static functions turn states into words and colours and need no widget.
 * A click on the keycap goes to the model's toggle(), and its effect comes back through those
 * signals. Only the hint's colour is animated here, and m_wasRecording tells refresh() when to
 * start that fade.
 */
#include "UI/Pages/Home/HomeShortcutCard.h"

#include "UI/AppModel.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Pages/Home/ShortcutKeycap.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The dot, with a ring drawn around it only while recording (its room is kept always).
class StatusDot final : public QWidget
{
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("statusDot"));
        // The ring sets the size: its radius of 5.5 plus half of the 2 wide pen makes 6.5, so 13
        // across holds it without cutting.
        setFixedSize(13, 13);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const ThemeColor& colour, bool ring)
    {
        m_colour = colour;
        m_ring = ring;
        // The class is local to this file, so the property is how the ring's state can be read
        // through a plain QWidget pointer.
        setProperty("ringShown", ring);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(m_colour, this));
        painter.drawEllipse(centre, 3.5, 3.5);
        if (m_ring) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Theme::color(m_colour.at(0.3), this), 2));
            painter.drawEllipse(centre, 5.5, 5.5);
        }
    }

private:
    ThemeColor m_colour;
    bool m_ring = false;
};

constexpr double hintSeconds = 0.18;

// Mixes the light and the dark variant separately, so the result still follows the theme. A
// channel going from 0.2 to 0.6 is 0.3 at t = 0.25; t is not clamped and must stay within 0 to 1.
ThemeColor blend(const ThemeColor& from, const ThemeColor& to, double t)
{
    auto mix = [t](const ThemeColor::Rgb& a, const ThemeColor::Rgb& b) {
        return ThemeColor::Rgb {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    return {mix(from.light, to.light), mix(from.dark, to.dark), from.opacity + (to.opacity - from.opacity) * t};
}

} // namespace

HomeShortcutCard::HomeShortcutCard(HomePage& page, const ControlPageServices& services, QWidget* parent)
    : CardPhotoBackground(QStringLiteral("home-card-shortcut"), 18, false, parent)
    , m_page(page)
    , m_services(services)
{
    setObjectName(QStringLiteral("homeShortcutCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    auto* statusRow = new QWidget(this);
    statusRow->setObjectName(QStringLiteral("shortcutStatusRow"));
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    m_dot = new StatusDot(statusRow);
    m_status = new ThemeLabel(QString(), ThemeFonts::sans(12, QFont::DemiBold), Theme::graphite, statusRow);
    m_status->setObjectName(QStringLiteral("shortcutStatus"));
    auto* pill = new RoundedPanel(11, Theme::graphite.at(0.05), FixedColor::clear, statusRow);
    pill->setFixedHeight(22);
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(9, 0, 9, 0);
    m_mode = new ThemeLabel(QString(), ThemeFonts::sans(10.5, QFont::DemiBold), Theme::graphiteSoft, pill);
    m_mode->setObjectName(QStringLiteral("shortcutMode"));
    pillLayout->addWidget(m_mode);
    status->addWidget(m_dot);
    status->addWidget(m_status);
    status->addStretch(1);
    // Adds -2 to the row's spacing of 8, for a least gap of 6 before the pill.
    status->addSpacing(6 - status->spacing());
    status->addWidget(pill);
    column->addWidget(statusRow);
    column->addSpacing(18);
    // This stretch and the equal one after the block share the spare height, so the keycap and
    // hint float in the middle while the fixed spacings of 18 and 8 remain as the least room.
    column->addStretch(1);

    auto* block = new QVBoxLayout;
    block->setSpacing(16);
    m_keycap = new ShortcutKeycap(this);
    block->addWidget(m_keycap, 0, Qt::AlignHCenter);
    m_hint = new ThemeLabel(QString(), ThemeFonts::sans(13, QFont::Medium), Theme::graphiteSoft, this);
    m_hint->setObjectName(QStringLiteral("shortcutHint"));
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    block->addWidget(m_hint);
    column->addLayout(block);
    column->addSpacing(8);
    column->addStretch(1);

    m_hintFade = new QVariantAnimation(this);
    m_hintFade->setDuration(int(hintSeconds * 1000));
    m_hintFade->setEasingCurve(QEasingCurve::OutCubic);
    m_hintFade->setStartValue(0.0);
    m_hintFade->setEndValue(1.0);
    // The animation runs from 0 to 1 in both directions; the state read at each step decides which
    // colour is the start and which the end. At the end of the fade the hint has the same colour
    // that refresh() sets without animation.
    connect(m_hintFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const bool recording = m_services.model.state() == DictationState::recording;
        const ThemeColor from = recording ? Theme::graphiteSoft : Theme::forest;
        const ThemeColor to = recording ? Theme::forest : Theme::graphiteSoft;
        m_hint->setColor(blend(from, to, t));
    });

    connect(m_keycap, &QAbstractButton::clicked, this, [this] { m_services.model.toggle(); });
    AppModel& model = m_services.model;
    // The list needs signals of one and the same type; one with other parameters would need its
    // own connect().
    for (auto signal : {&AppModel::stateChanged, &AppModel::speechModelStateChanged, &AppModel::hotkeyReadyChanged,
             &AppModel::talkHotkeyChanged, &AppModel::talkModeChanged, &AppModel::modeChanged})
        connect(&model, signal, this, &HomeShortcutCard::refresh);
    connect(&page, &HomePage::layoutProgressChanged, this,
        [this] { setMinimumHeight(int(minimumCardHeight(m_page.layoutProgress()))); });
    // The signal above reports only later changes, so the first height is set by hand.
    setMinimumHeight(int(minimumCardHeight(m_page.layoutProgress())));
    // Taken before the first refresh(), so a card built during a recording starts in its final
    // colour instead of fading to it.
    m_wasRecording = model.state() == DictationState::recording;
    refresh();
}

// A dictation under way comes first, then a missing hotkey, then the model. When idle without a
// hotkey the text is "Click to dictate" even if the model has failed.
QString HomeShortcutCard::statusTitle(DictationState state, bool hotkeyReady, SpeechModelState speech)
{
    switch (state) {
    case DictationState::recording:
        return QStringLiteral("Listening");
    case DictationState::warmingUp:
        return QStringLiteral("Warming up…");
    case DictationState::transcribing:
        return QStringLiteral("Transcribing…");
    case DictationState::formatting:
        return QStringLiteral("Formatting…");
    case DictationState::inserting:
        return QStringLiteral("Inserting…");
    case DictationState::idle:
        break;
    }
    if (!hotkeyReady)
        return QStringLiteral("Click to dictate");
    switch (speech) {
    case SpeechModelState::notStarted:
    case SpeechModelState::preparing:
        return QStringLiteral("Preparing");
    case SpeechModelState::ready:
        return QStringLiteral("Ready");
    case SpeechModelState::failed:
        break;
    }
    return QStringLiteral("Model unavailable");
}

// Recording and busy states win over a failed model, so the signal colour appears only when
// neither applies. The hotkey plays no part here.
ThemeColor HomeShortcutCard::statusColor(DictationState state, SpeechModelState speech)
{
    if (state == DictationState::recording)
        return Theme::forestBright;
    if (HomePage::isBusy(state))
        return Theme::graphiteMuted;
    if (speech == SpeechModelState::failed)
        return Theme::signal;
    return Theme::forest;
}

QString HomeShortcutCard::modeTitle(DictationMode mode)
{
    return mode == DictationMode::fast ? QStringLiteral("Fast") : QStringLiteral("On-device");
}

// Recording is tested before busy because it has its own instruction, which depends on how the
// shortcut is used.
QString HomeShortcutCard::shortcutHint(DictationState state, TalkMode talkMode)
{
    if (state == DictationState::recording)
        return talkMode == TalkMode::hold ? QStringLiteral("Release to insert")
                                          : QStringLiteral("Press again to finish");
    if (HomePage::isBusy(state))
        return QStringLiteral("Preparing your words…");
    return talkMode == TalkMode::hold ? QStringLiteral("Hold to dictate") : QStringLiteral("Press to dictate");
}

double HomeShortcutCard::minimumCardHeight(double layoutProgress)
{
    // Linear and not clamped: a progress of 0.5 gives 216.
    return 196 + 40 * layoutProgress;
}

// Read from the model at paint time and not stored, so a change of state needs a repaint to become
// visible.
ThemeColor HomeShortcutCard::borderColor() const
{
    return m_services.model.state() == DictationState::recording ? Theme::forest.at(0.28) : Theme::edge;
}

// Can run at any time and any number of times, since it sets everything from the model's present
// state. The one thing it remembers is whether the last run saw a recording.
void HomeShortcutCard::refresh()
{
    const AppModel& model = m_services.model;
    const DictationState state = model.state();
    const bool recording = state == DictationState::recording;
    const QString title = statusTitle(state, model.hotkeyReady(), model.speechModelState());
    const QString mode = modeTitle(model.mode());
    // The cast holds because the constructor puts a StatusDot there; the header knows the member
    // only as a QWidget.
    static_cast<StatusDot*>(m_dot)->set(statusColor(state, model.speechModelState()), recording);
    m_status->setText(title);
    m_mode->setText(mode);
    // The row speaks for both labels at once, for example "Ready. Dictation mode Fast."
    m_status->parentWidget()->setAccessibleName(title + QStringLiteral(". Dictation mode ") + mode + QLatin1Char('.'));

    m_keycap->setKeys(model.talkHotkey().displayKeys());
    m_keycap->setRecording(recording);
    // A disabled button emits no clicked(), so toggle() is not reached from here while the state
    // counts as busy.
    m_keycap->setEnabled(!HomePage::isBusy(state));
    const QString spoken = model.talkHotkey().accessibleDisplayString();
    m_keycap->setToolTip(recording
            ? QStringLiteral("Stop dictation")
            : QStringLiteral("Start dictation — same as your ") + spoken + QStringLiteral(" shortcut"));
    m_keycap->setAccessibleName(
        recording ? QStringLiteral("Stop dictation") : QStringLiteral("Start dictation with ") + spoken);
    const QString hint = shortcutHint(state, model.talkMode());
    m_keycap->setAccessibleDescription(hint);
    m_hint->setText(hint);
    // Only a change between recording and not recording starts the fade. Other signals, such as a
    // new hotkey, pass through without restarting it.
    if (recording != m_wasRecording) {
        m_wasRecording = recording;
        m_hintFade->stop();
        if (m_page.reduceMotion())
            m_hint->setColor(recording ? Theme::forest : Theme::graphiteSoft);
        else
            m_hintFade->start();
    } else if (m_hintFade->state() != QAbstractAnimation::Running) {
        // Skipped while the fade runs, or a refresh in between would make the colour jump to its
        // end for a moment.
        m_hint->setColor(recording ? Theme::forest : Theme::graphiteSoft);
    }
    setRecording(recording);
    // The border's colour depends on the state, so the card itself is repainted along with its
    // children.
    update();
}

void HomeShortcutCard::paintEvent(QPaintEvent* event)
{
    // The background goes first, or it would cover the border.
    CardPhotoBackground::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::color(borderColor(), this), 1));
    // Moved in by half the pen's width, so the line lies within the card; the radius shrinks with
    // it from 18 to 17.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17.5, 17.5);
}
