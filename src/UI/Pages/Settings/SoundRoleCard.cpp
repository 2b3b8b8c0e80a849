/*
 * Shows one sound role as a card with a menu of effects and a preview button. A menu choice goes
 * out through the callback given at construction and leaves the card unchanged; the owner answers
 * by calling setEffect, which updates the texts, the tick and the effect that the preview plays.
 * Both buttons paint only their background and carry their content as child widgets that ignore
 * the mouse. Both callbacks are called without a test for emptiness, so they must be set.
 */
#include "UI/Pages/Settings/SoundRoleCard.h"

#include "UI/HUD/HUDSoundVoice.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A flat button drawn by its children: a rounded fill and stroke behind a row of symbol and text.
class SoundRoleButton final : public QPushButton
{
public:
    SoundRoleButton(const ThemeColor& fill, const ThemeColor& stroke, QWidget* parent)
        : QPushButton(parent)
        , m_fill(fill)
        , m_stroke(stroke)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

    // The fill is read at paint time, so a repaint has to be requested for the new colour to show.
    void setFill(const ThemeColor& fill)
    {
        m_fill = fill;
        update();
    }

protected:
    // The base class is not called, so the style's own button frame and menu arrow are not drawn;
    // the child row paints on top of this fill.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A pen of width 1 is centred on its path, so the half-pixel inset keeps the stroke on
        // whole pixels inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the
        // stroke covers 0 to 1 and 99 to 100.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, Theme::color(m_fill, this));
        painter.strokePath(shape, QPen(Theme::color(m_stroke, this), 1));
    }

private:
    ThemeColor m_fill;
    ThemeColor m_stroke;
};

// Returns the holder and hands its layout back through row. The holder lets the mouse through;
// otherwise the labels lying over a button would take the clicks meant for it.
QWidget* transparentRow(QWidget* parent, QHBoxLayout*& row)
{
    auto* holder = new QWidget(parent);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    return holder;
}

} // namespace

SoundRoleCard::SoundRoleCard(const QString& title, const QString& detail, const QString& icon,
    std::function<void(HUDSoundEffect)> choose, std::function<void(HUDSoundEffect)> preview, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_setEffect(std::move(choose))
{
    setMinimumHeight(124);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* tile = new PagePanel(Theme::paperLight, FixedColor::clear, 7, this);
    tile->setFixedHeight(52);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    // The pages' family draws both roles' symbols, "mic.fill" among them.
    auto* symbol = new PictogramView(PictogramFamily::pages, icon, 22, Theme::lilac, QSize(28, 28), tile);
    symbol->setObjectName(QStringLiteral("roleSymbol"));
    tileLayout->addWidget(symbol, 0, Qt::AlignCenter);
    column->addWidget(tile);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new PageLabel(title, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, this));
    titles->addWidget(new PageLabel(detail, ThemeFonts::sans(11), Theme::muted, false, this));
    column->addLayout(titles);

    auto* menuButton = new SoundRoleButton(Theme::paperLight, Theme::line, this);
    menuButton->setObjectName(QStringLiteral("effectMenu"));
    menuButton->setAccessibleName(title);
    QHBoxLayout* menuRow = nullptr;
    QWidget* menuLabel = transparentRow(menuButton, menuRow);
    menuRow->setContentsMargins(10, 8, 10, 8);
    menuRow->setSpacing(8);
    auto* current = new PageLabel({}, ThemeFonts::sans(12.5, QFont::DemiBold), Theme::ink, false, menuLabel);
    current->setObjectName(QStringLiteral("effectLabel"));
    menuRow->addWidget(current);
    menuRow->addStretch(1);
    menuRow->addSpacing(4);
    menuRow->addWidget(new PictogramView(PictogramFamily::settings, QStringLiteral("chevron.up.chevron.down"), 9,
        Theme::muted, QSize(10, 12), menuLabel));
    auto* menuButtonLayout = new QHBoxLayout(menuButton);
    menuButtonLayout->setContentsMargins(0, 0, 0, 0);
    menuButtonLayout->addWidget(menuLabel);
    // A QPushButton works out its size from its own text and icon, which are not used here, so the
    // height has to come from the child row.
    menuButton->setMinimumHeight(menuLabel->sizeHint().height());
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("effects"));
    // Dressed as the page each time it opens, so that it follows a change of appearance.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::pageMenuColors(*this)));
        // The tick is a picture drawn in a fixed colour, so it is made again at each opening along
        // with the style sheet.
        markChosenOption();
    });
    // The menu has to exist by now, and the order of these calls is the order of the groups.
    addOptions(QStringLiteral("Tones"), HUDSoundVoice::tonal());
    addOptions(QStringLiteral("System alerts"), HUDSoundVoice::classic());
    menuButton->setMenu(m_menu);
    m_menuButton = menuButton;
    column->addWidget(menuButton);

    m_effectDetail = new PageLabel({}, ThemeFonts::sans(11), Theme::muted, false, this);
    m_effectDetail->setObjectName(QStringLiteral("effectDetail"));
    column->addWidget(m_effectDetail);

    auto* previewButton = new SoundRoleButton(Theme::lilacWash.at(0.95), Theme::lilac.at(0.28), this);
    previewButton->setObjectName(QStringLiteral("preview"));
    // A title of "Start sound" gives "Preview start sound", which tells the two cards' preview
    // buttons apart for a screen reader.
    const QString previewName = QStringLiteral("Preview ") + title.toLower();
    previewButton->setToolTip(previewName);
    previewButton->setAccessibleName(previewName);
    QHBoxLayout* previewRow = nullptr;
    QWidget* previewLabel = transparentRow(previewButton, previewRow);
    previewRow->setContentsMargins(0, 8, 0, 8);
    previewRow->setSpacing(6);
    previewRow->addStretch(1);
    previewRow->addWidget(new PictogramView(PictogramFamily::settings, QStringLiteral("speaker.wave.2.fill"), 11,
        Theme::lilac, QSize(14, 14), previewLabel));
    previewRow->addWidget(new PageLabel(
        QStringLiteral("Preview"), ThemeFonts::sans(11.5, QFont::DemiBold), Theme::lilac, false, previewLabel));
    previewRow->addStretch(1);
    auto* previewLayout = new QHBoxLayout(previewButton);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(previewLabel);
    previewButton->setMinimumHeight(previewLabel->sizeHint().height());
    // Reads m_effect at the click, not at construction, so the preview plays whatever the card
    // shows at that moment.
    connect(previewButton, &QPushButton::clicked, this, [this, preview = std::move(preview)] { preview(m_effect); });
    m_preview = previewButton;
    column->addWidget(previewButton);

    // Fills in the texts, the tick and the wash for the initial effect; it needs the menu and both
    // buttons, so it comes last.
    setEffect(m_effect);
}

QString SoundRoleCard::optionText(HUDSoundEffect effect)
{
    return label(effect) + QStringLiteral(" — ") + HUDSoundVoice::detail(effect);
}

// Changes what the card shows without calling the choice callback, which lets the owner pass on a
// model change without writing it back. The label is found by its object name inside the button,
// so "effectLabel" must match the name set in the constructor. The cast relies on the preview
// button being created there as a SoundRoleButton.
void SoundRoleCard::setEffect(HUDSoundEffect effect)
{
    m_effect = effect;
    m_menuButton->findChild<PageLabel*>(QStringLiteral("effectLabel"))->setText(label(effect));
    m_menuButton->setToolTip(optionText(effect));
    m_menuButton->setAccessibleDescription(label(effect) + QStringLiteral(", ") + HUDSoundVoice::detail(effect));
    m_effectDetail->setText(HUDSoundVoice::detail(effect));
    // The preview's wash is lighter in the dark appearance.
    static_cast<SoundRoleButton*>(m_preview)->setFill(
        Theme::lilacWash.at(Theme::appearanceOf(this) == ThemeAppearance::dark ? 0.55 : 0.95));
    markChosenOption();
}

// In the menu's text colour: a menu shows an icon as it is drawn.
void SoundRoleCard::markChosenOption()
{
    const QIcon mark = Pictograms::icon(
        PictogramFamily::dictionary, QStringLiteral("checkmark"), 11, Theme::color(Theme::ink, this));
    // Options are matched by label text, so labels must differ between effects for a single tick.
    // The others get an empty icon, which removes the earlier tick.
    for (QAction* option : std::as_const(m_options))
        option->setIcon(option->data().toString() == label(m_effect) ? mark : QIcon());
}

// Adds one titled group to the menu, with a separator before it unless the menu is still empty.
void SoundRoleCard::addOptions(const QString& section, const QList<HUDSoundEffect>& effects)
{
    // A dressed menu draws a section as a bare line: each group is named by a title row instead.
    if (!m_menu->isEmpty())
        m_menu->addSeparator();
    // The title row is disabled so that it cannot be chosen, and it stays out of m_options, so it
    // is never considered for the tick.
    m_menu->addAction(section)->setEnabled(false);
    for (HUDSoundEffect effect : effects) {
        QAction* option = m_menu->addAction(optionText(effect));
        option->setData(label(effect));
        m_options.append(option);
        // The callback only reports the choice; the tick and the texts move when setEffect is
        // called in reply.
        connect(option, &QAction::triggered, this, [this, effect] { m_setEffect(effect); });
    }
}

// Uses the choice cards' own painting functions so that both kinds of card look alike. The
// background goes first, as the border has to lie on top of it.
void SoundRoleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SettingsChoiceCard::paintBackground(painter, QRectF(rect()), false, ChoiceAccent::lilac, this);
    SettingsChoiceCard::paintBorder(painter, QRectF(rect()), false, ChoiceAccent::lilac, this);
}
