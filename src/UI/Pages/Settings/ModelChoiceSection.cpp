/*
 * Builds the column where speech models are chosen, downloaded and removed, with the download
 * switches and the model hub's access token below. The constructor creates the widgets once;
 * refresh() afterwards changes only texts, visibility and switch states, from the stored settings,
 * the download status and the models on disk. A click writes a setting or calls one of the model's
 * optional callbacks, and the rows are then reread through the change signals or, after Remove, by
 * a direct call. The token line has its own path, refreshAccessToken(), run when it is built and
 * after each attempt to store or forget.
 */
#include "UI/Pages/Settings/ModelChoiceSection.h"

#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/ModelChoice.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Models/ModelDownloadText.h"
#include "UI/Pages/Dictionary/AddCardField.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PlainField.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// This name has no catalogue entry behind it, so the code below treats a row whose lookup fails as
// this engine and accepts the name in chosen() without a lookup.
const QString kParakeet = QStringLiteral("parakeet");

MirvaneButton* smallButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new MirvaneButton(text, MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, parent);
    button->setObjectName(name);
    return button;
}

// Units are decimal. Gigabytes are rounded to one place, so 1'620'000'000 gives "1.6 GB", while
// megabytes use integer division and drop the rest, so 147'900'000 gives "147 MB".
QString sizeText(qint64 bytes)
{
    return bytes >= 1'000'000'000 ? QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 1)
                                  : QStringLiteral("%1 MB").arg(bytes / 1'000'000);
}

} // namespace

ModelChoiceSection::ModelChoiceSection(
    AppModel& model, UserDefaults& defaults, RuntimeSettings runtime, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_runtime(std::move(runtime))
{
    setObjectName(QStringLiteral("modelChoiceSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsSectionLabel(tr("Speech models"), QStringLiteral("waveform"), Theme::blue, this));
    auto* note = new PageLabel(tr("Models come from the model hub the first time they are used; the one here hears "
                                  "your dictations until the new one is whole. A new primary model takes effect at "
                                  "once (a dictation already being decoded finishes on the old one); the second "
                                  "ear's, when Mirvane starts next."),
        ThemeFonts::sans(12.5), Theme::muted, true, this);
    SettingsBlocks::addRow(*column, note, 12);
    // Either variable is enough to take the primary model out of this page's hands, which is also
    // the test chosen() makes before it looks at the stored setting.
    std::optional<QString> primaryVariable;
    if (m_runtime.mainModel)
        primaryVariable = QStringLiteral("MIRVANE_MAIN_MODEL");
    if (m_runtime.whisperModel)
        primaryVariable = QStringLiteral("MIRVANE_WHISPER_MODEL");
    addGroup(*column, tr("Primary model"), TranscriptionSettingsKeys::primaryModel, kParakeet, primaryVariable);
    addGroup(*column, tr("Second ear"), TranscriptionSettingsKeys::secondEarModel,
        QStringLiteral("openai_whisper-small"),
        m_runtime.secondEarModel ? std::optional(QStringLiteral("MIRVANE_SECOND_EAR_MODEL")) : std::nullopt);
    addDownloadSettings(*column);
    addAccessToken(*column);

    connect(&m_model, &AppModel::modelDownloadChanged, this, &ModelChoiceSection::refresh);
    // A setting shown here needs this prefix, or a change made elsewhere would not reach the
    // section. The filter spares the rows a reread, with its disk lookups, for unrelated settings.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key.startsWith(QStringLiteral("mirvane.models.")))
            refresh();
    });
    // The rows are built with empty details and with all their buttons, so this first pass is what
    // gives them a meaningful state. It has to follow the groups and switches it fills in.
    refresh();
}

// Builds both switches from one table. Their checked state is left to refresh(), which finds them
// through m_switches.
void ModelChoiceSection::addDownloadSettings(QVBoxLayout& column)
{
    // The key serves three times: as the setting to write, as the switch's object name and as its
    // key in m_switches.
    const struct
    {
        QString key;
        QString title;
        QString description;
    } settings[] = {
        {TranscriptionSettingsKeys::modelsPresentOnly, tr("Only the models already here"),
            tr("Nothing is downloaded, not even a model chosen above; the models here hear your dictations.")},
        {TranscriptionSettingsKeys::modelsOnMetered, tr("Download on a metered connection"),
            tr("Models download also while NetworkManager calls the connection metered, such as a phone's "
               "hotspot.")},
    };
    SettingsBlocks::addRow(
        column, new PageLabel(tr("Downloads"), ThemeFonts::sans(14.5, QFont::DemiBold), Theme::ink, false, this), 18);
    for (const auto& setting : settings) {
        SettingsBlocks::SwitchRow row
            = SettingsBlocks::switchRow(setting.title, setting.description, QString(), Theme::blue, setting.title);
        row.toggle->setObjectName(setting.key);
        // The handler outlives the local table, so it captures its own copy of the key.
        const QString key = setting.key;
        // clicked comes from the user alone; setChecked() in refresh() does not emit it, so
        // showing a stored value never writes it back.
        connect(row.toggle, &QAbstractButton::clicked, this, [this, key](bool on) { m_defaults.setBoolean(key, on); });
        m_switches.insert(key, row.toggle);
        SettingsBlocks::addRow(column, row.row, 12);
    }
}

// Builds the token field and, under it, the state line with its two buttons. Both buttons end in
// the same store step: one passes the typed token, the other an empty one.
void ModelChoiceSection::addAccessToken(QVBoxLayout& column)
{
    m_token = new AddCardField(tr("Access token for gated models"), std::nullopt, tr("hf_…"), this);
    m_token->setObjectName(QStringLiteral("hubAccessToken"));
    m_token->field().setEchoMode(QLineEdit::Password);
    SettingsBlocks::addRow(column, m_token, 18);
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_tokenState = new PageLabel(QString(), ThemeFonts::sans(12), Theme::muted, true, line);
    m_tokenState->setObjectName(QStringLiteral("hubAccessTokenState"));
    layout->addWidget(m_tokenState, 1);
    auto* keep = smallButton(tr("Keep in the keyring"), QStringLiteral("keepToken"), line);
    m_forgetToken = smallButton(tr("Forget"), QStringLiteral("forgetToken"), line);
    layout->addWidget(keep, 0, Qt::AlignVCenter);
    layout->addWidget(m_forgetToken, 0, Qt::AlignVCenter);
    // The callback returns nothing on success and the text to show on failure. An empty token is
    // the request to remove the one kept.
    const auto store = [this](const QByteArray& token) {
        if (!m_model.onStoreHubAccessToken)
            return;
        const std::optional<QString> failure = m_model.onStoreHubAccessToken(token);
        // The field is cleared only after success, so a token that could not be stored stays there
        // for another try.
        if (!failure)
            m_token->setText(QString());
        refreshAccessToken(failure);
    };
    // An empty field keeps nothing; Forget is what removes the token.
    const auto keepTyped = [this, store] {
        // Trimming drops blanks pasted along with the token: " hf_ab " is stored as "hf_ab", and a
        // field of spaces counts as empty.
        if (const QByteArray typed = m_token->text().trimmed().toUtf8(); !typed.isEmpty())
            store(typed);
    };
    connect(keep, &QAbstractButton::clicked, this, keepTyped);
    connect(&m_token->field(), &QLineEdit::returnPressed, this, keepTyped);
    connect(m_forgetToken, &QAbstractButton::clicked, this, [store] { store({}); });
    SettingsBlocks::addRow(column, line, 6);
    // Needs the state label and the Forget button, so it comes after both are created.
    refreshAccessToken();
}

// Picks the sentence for where the token in use comes from, then lets a failure replace it.
// Without the callback the source counts as none.
void ModelChoiceSection::refreshAccessToken(const std::optional<QString>& failure)
{
    const AppModel::HubTokenSource source
        = m_model.hubAccessTokenSource ? m_model.hubAccessTokenSource() : AppModel::HubTokenSource::none;
    QString text;
    switch (source) {
    case AppModel::HubTokenSource::environment:
        text = tr("HF_TOKEN is set, so it is sent, not a token kept here.");
        break;
    case AppModel::HubTokenSource::keyring:
        text = tr("A token is kept in the keyring and sent to the model hub alone.");
        break;
    case AppModel::HubTokenSource::none:
        text = tr("For a gated model: sign in on the model hub, accept the model's terms on its page, and paste an "
                  "access token here.");
        break;
    }
    if (failure)
        text = *failure;
    m_tokenState->setText(text);
    m_tokenState->setColor(failure ? Theme::orangeInk : Theme::muted);
    // Visibility follows the source even when a failure is shown, so Forget remains for another
    // try while the keyring still holds a token. A token from the environment cannot be forgotten
    // here.
    m_forgetToken->setVisible(source == AppModel::HubTokenSource::keyring);
}

// Adds one heading and a row for each model that can fill the role. The key ties the rows to their
// setting; a set variable adds the notice and disables Use.
void ModelChoiceSection::addGroup(QVBoxLayout& column, const QString& title, const QString& key,
    const QString& defaultModel, const std::optional<QString>& overriddenBy)
{
    // chosen() falls back on this when the stored name is empty or unknown.
    m_defaultModels.insert(key, defaultModel);
    auto* heading = new PageLabel(title, ThemeFonts::sans(14.5, QFont::DemiBold), Theme::ink, false, this);
    SettingsBlocks::addRow(column, heading, 18);
    if (overriddenBy) {
        auto* overridden = new PageLabel(tr("%1 is set, so it chooses this model, not this page.").arg(*overriddenBy),
            ThemeFonts::sans(12.5), Theme::orangeInk, true, this);
        overridden->setObjectName(key + QStringLiteral(".overridden"));
        SettingsBlocks::addRow(column, overridden, 6);
    }
    // The engine without a catalogue entry is offered only in the group that has it as its
    // default, and stands first there. Catalogue entries of other kinds than Whisper get no row.
    QStringList models;
    if (defaultModel == kParakeet)
        models << kParakeet;
    for (const ModelEntry& entry : ModelCatalog::entries()) {
        if (entry.kind == ModelEntry::Kind::whisper)
            models << entry.name;
    }
    for (const QString& name : models) {
        Row row {key, name};
        auto* line = new QWidget(this);
        // The same model can have a row in both groups, so the key is part of the name. The parts
        // inside use plain names such as "use", which repeat from row to row and are told apart by
        // this parent.
        line->setObjectName(key + QLatin1Char('/') + name);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const ModelEntry* entry = ModelCatalog::find(name);
        texts->addWidget(new PageLabel(entry ? entry->title : tr("Parakeet (the default)"),
            ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, line));
        row.detail = new PageLabel(QString(), ThemeFonts::sans(12), Theme::muted, true, line);
        row.detail->setObjectName(QStringLiteral("detail"));
        texts->addWidget(row.detail);
        layout->addLayout(texts, 1);
        row.inUse = new PageLabel(tr("In use"), ThemeFonts::sans(12, QFont::DemiBold), Theme::forest, false, line);
        row.inUse->setObjectName(QStringLiteral("inUse"));
        row.use = smallButton(tr("Use"), QStringLiteral("use"), line);
        row.download = smallButton(tr("Download"), QStringLiteral("download"), line);
        row.cancel = smallButton(tr("Cancel"), QStringLiteral("cancel"), line);
        row.remove = smallButton(tr("Remove"), QStringLiteral("remove"), line);
        for (QWidget* control :
            {static_cast<QWidget*>(row.inUse), static_cast<QWidget*>(row.use), static_cast<QWidget*>(row.download),
                static_cast<QWidget*>(row.cancel), static_cast<QWidget*>(row.remove)})
            layout->addWidget(control, 0, Qt::AlignVCenter);
        // An overridden group still shows Use on the other rows, but disabled, since a stored
        // choice would have no effect while the variable is set. Download and Remove do not depend
        // on the override.
        row.use->setEnabled(!overriddenBy);
        // Only the setting is written; moving the "In use" mark is left to the handler of the
        // defaults' change signal.
        connect(row.use, &QAbstractButton::clicked, this, [this, key, name] { m_defaults.setString(key, name); });
        connect(row.download, &QAbstractButton::clicked, this, [this, name] {
            if (m_model.onStartModelDownload)
                m_model.onStartModelDownload(name);
        });
        // The model reports a single download status at a time, so cancelling needs no model name.
        connect(row.cancel, &QAbstractButton::clicked, this, [this] {
            if (m_model.onCancelModelDownload)
                m_model.onCancelModelDownload();
        });
        connect(row.remove, &QAbstractButton::clicked, this, [this, name] {
            if (m_model.onRemoveModel)
                m_model.onRemoveModel(name);
            // Rereads the disk at once, so the row does not depend on a signal to show that the
            // model is gone.
            refresh();
        });
        SettingsBlocks::addRow(column, line, 10);
        m_rows.append(row);
    }
}

// Resolves the model in use for one role: first the variables, then the stored setting, then the
// group's default.
QString ModelChoiceSection::chosen(const QString& key) const
{
    // A variable's choice is the one in use.
    if (key == TranscriptionSettingsKeys::secondEarModel && m_runtime.secondEarModel)
        return *m_runtime.secondEarModel;
    // The main variable decides the engine if it is set; the Whisper variable alone implies
    // Whisper. So "whisper" with no Whisper model gives the name below, and any other main value
    // gives Parakeet. A variable's name is returned without a catalogue check, so one that is not
    // listed marks no row as in use.
    if (key == TranscriptionSettingsKeys::primaryModel && (m_runtime.mainModel || m_runtime.whisperModel)) {
        const bool whisper = m_runtime.mainModel ? *m_runtime.mainModel == QLatin1String("whisper") : true;
        return whisper ? m_runtime.whisperModel.value_or(QStringLiteral("distil-whisper_distil-large-v3_turbo"))
                       : kParakeet;
    }
    // A stored name that is neither Parakeet nor in the catalogue is ignored, not erased, and the
    // default takes its place.
    const QString name = m_defaults.string(key).valueOr(QString());
    return name == kParakeet || ModelCatalog::find(name) ? name : m_defaultModels.value(key);
}

// Recomputes each switch and row from scratch and keeps no state between calls, so it can run
// after any change and in any order with others.
void ModelChoiceSection::refresh()
{
    // A switch whose setting was never stored reads as off.
    for (auto toggle = m_switches.cbegin(); toggle != m_switches.cend(); ++toggle)
        toggle.value()->setChecked(m_defaults.boolean(toggle.key()).valueOr(false));
    const std::optional<ModelDownloads::Status>& status = m_model.modelDownload();
    for (const Row& row : std::as_const(m_rows)) {
        const ModelEntry* entry = ModelCatalog::find(row.model);
        // The status may belong to another model or to a phase other than downloading, so both are
        // checked before this row shows progress.
        const bool running
            = status && status->model == row.model && status->phase == ModelDownloads::Phase::downloading;
        // A row without a catalogue entry has nothing to fetch and counts as present.
        const bool present = !entry || ModelCatalog::isPresent(*entry);
        const bool inUse = chosen(row.key) == row.model;
        QStringList parts;
        if (entry) {
            parts << sizeText(entry->downloadBytes) << entry->languages;
            if (running)
                parts << ModelDownloadText::detail(*status);
            else
                parts << (present ? tr("here") : tr("not downloaded"));
            // The speed is appended only if a measurement is stored for this model; otherwise the
            // detail ends with the presence or progress text.
            if (const std::optional<double> seconds = ModelChoice::speed(m_defaults, row.model))
                parts << tr("text about %1 s after you let go for 5 s of speech").arg(*seconds, 0, 'f', 1);
        } else {
            parts << tr("English; runs on Whisper base until the Parakeet engine is here");
        }
        row.detail->setText(parts.join(QStringLiteral(" · ")));
        row.inUse->setVisible(inUse);
        row.use->setVisible(!inUse);
        // The three actions exclude one another: a running download leaves only Cancel, a missing
        // model only Download, and a present one at most Remove. Without a catalogue entry neither
        // Download nor Remove appears.
        row.download->setVisible(entry && !present && !running);
        row.cancel->setVisible(running);
        // The shipped model is seeded into the engine's cache and stays.
        row.remove->setVisible(entry && present && !running && QFileInfo::exists(ModelCatalog::folderFor(*entry)));
    }
}
