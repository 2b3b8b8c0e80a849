#include "UI/Pages/Styles/AddStylePicker.h"

#include "UI/AppModel.h"
#include "UI/Kit/Eyebrow.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Kit/ThemeScrollBar.h"
#include "UI/Pages/LayoutClearing.h"
#include "UI/Pages/PlainField.h"
#include "UI/Pages/Styles/AddStyleSuggestions.h"
#include "UI/Pages/Styles/WebsiteIcon.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A picker row's label: icon, name and subtitle, clickable as a whole through its button.
class PickerRow : public MirvaneButton
{
public:
    PickerRow(const QString& name, const QString& subtitle, QWidget* icon)
        : MirvaneButton(MirvaneButtonVariant::row, MirvaneButtonSize::regular)
    {
        setObjectName(QStringLiteral("pickerRow"));
        setAccessibleName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8 + outerMargin, 6 + outerMargin, 8 + outerMargin, 6 + outerMargin);
        row->setSpacing(9);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        auto* title = new ThemeLabel(name, ThemeFonts::sans(12.5, QFont::Medium), Theme::ink);
        auto* sub = new ThemeLabel(subtitle, ThemeFonts::sans(10.5), Theme::muted);
        for (QLabel* label : {static_cast<QLabel*>(title), static_cast<QLabel*>(sub)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->addWidget(label);
        }
        row->addLayout(text, 1);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
};

} // namespace

AddStylePicker::AddStylePicker(AppModel& model, FaviconLoader& favicons, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_favicons(favicons)
{
    setObjectName(QStringLiteral("addStylePicker"));
    setFixedSize(320, 400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 10, 12, 10);
    searchRow->setSpacing(6);
    searchRow->addWidget(new PictogramView(
        PictogramFamily::dictionary, QStringLiteral("magnifyingglass"), 11, Theme::muted, QSize(14, 14)));
    m_search = new PlainField(QStringLiteral("App or website\u2026"), ThemeFonts::sans(12.5));
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);
    auto* line = new RoundedPanel(0, Theme::hairline, FixedColor::clear);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    ThemeScrollBar::installOn(*scroll);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(6, 6, 6, 6);
    m_rows->setSpacing(1);
    scroll->setWidget(list);
    // setWidget turns the fill on; the page shows through instead of Qt's grey.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, &AddStylePicker::refresh);
    connect(&m_model, &AppModel::profilesChanged, this, &AddStylePicker::refresh);
    refresh();
}

void AddStylePicker::refresh()
{
    clearLayout(*m_rows);
    m_groups.clear();
    m_makers.clear();
    const QString query = m_search->text();
    const std::vector<FormattingProfile>& profiles = m_model.profiles();

    const std::optional<QString> host = AddStyleSuggestions::typedHost(query, profiles);
    if (host) {
        addGroup(QStringLiteral("Website"));
        addRow(*host, QStringLiteral("Any browser"), new WebsiteIcon(m_favicons, *host, 22),
            [host = *host] { return AddStyleSuggestions::forHost(host); });
    }
    const std::vector<AppCatalog::Entry> matches = AddStyleSuggestions::matches(m_model.catalogSuggestions(), query);
    const std::vector<AppCatalog::Entry> apps = AddStyleSuggestions::applications(matches);
    if (!apps.empty())
        addGroup(QStringLiteral("Apps"));
    for (const AppCatalog::Entry& entry : apps)
        addRow(entry.name, entry.style.summary(), appIcon(entry.match.bundleID.value_or(QString())),
            [entry] { return AddStyleSuggestions::forEntry(entry); });
    const std::vector<AppCatalog::Entry> sites = AddStyleSuggestions::websites(matches);
    if (!sites.empty())
        addGroup(QStringLiteral("Websites"));
    for (const AppCatalog::Entry& entry : sites)
        addRow(entry.name, *entry.match.host, new WebsiteIcon(m_favicons, *entry.match.host, 22),
            [entry] { return AddStyleSuggestions::forEntry(entry); });
    const QList<AppModel::RunningApp> running
        = AddStyleSuggestions::uncatalogued(m_model.runningAppChoices(), profiles, query);
    if (!running.isEmpty())
        addGroup(QStringLiteral("Running now"));
    for (const AppModel::RunningApp& app : running)
        addRow(app.name, QStringLiteral("Open right now"), appIcon(app.id),
            [app] { return AddStyleSuggestions::forRunning(app); });
    QList<AppModel::RunningApp> installed
        = AddStyleSuggestions::uncatalogued(m_model.installedAppChoices(), profiles, query);
    installed.removeIf([&running](const AppModel::RunningApp& app) { return running.contains(app); });
    if (!installed.isEmpty())
        addGroup(QStringLiteral("Installed"));
    for (const AppModel::RunningApp& app : installed)
        addRow(app.name, QStringLiteral("On this computer"), appIcon(app.id),
            [app] { return AddStyleSuggestions::forRunning(app); });

    m_nothingLeft = m_groups.isEmpty();
    if (m_nothingLeft) {
        auto* text = new ThemeLabel(
            QStringLiteral("Nothing left to add \u2014 every app Mirvane knows about already has a style."),
            ThemeFonts::sans(11.5), Theme::muted);
        text->setObjectName(QStringLiteral("nothingLeft"));
        text->setWordWrap(true);
        text->setContentsMargins(12, 12, 12, 12);
        m_rows->addWidget(text);
    }
    m_rows->addStretch(1);
}

void AddStylePicker::pick(const QString& group, const QString& name)
{
    for (const auto& [key, make] : std::as_const(m_makers)) {
        if (key == group + QLatin1Char('/') + name) {
            Q_EMIT picked(make());
            return;
        }
    }
}

void AddStylePicker::addGroup(const QString& title)
{
    auto* caption = new QWidget;
    // The list may be shorter than its scroll area; captions never give up their height.
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(caption);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(new Eyebrow(title));
    m_rows->addWidget(caption);
    m_groups.append({title, {}});
}

void AddStylePicker::addRow(
    const QString& name, const QString& subtitle, QWidget* icon, std::function<FormattingProfile()> make)
{
    auto* row = new PickerRow(name, subtitle, icon);
    const QString key = m_groups.last().first + QLatin1Char('/') + name;
    connect(row, &MirvaneButton::clicked, this, [this, make] { Q_EMIT picked(make()); });
    m_rows->addWidget(row);
    m_groups.last().second << name;
    m_makers.append({key, std::move(make)});
}

QWidget* AddStylePicker::appIcon(const QString& bundleID)
{
    const QIcon icon = m_model.appIcon(bundleID);
    if (!icon.isNull()) {
        auto* label = new QLabel;
        label->setFixedSize(22, 22);
        label->setPixmap(icon.pixmap(22, 22));
        return label;
    }
    auto* tile = new RoundedPanel(5, Theme::forest.at(0.1), FixedColor::clear);
    tile->setFixedSize(22, 22);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new PictogramView(PictogramFamily::dictionary, QStringLiteral("app.dashed"), 10, Theme::forest, QSize(22, 22)));
    return tile;
}
