/*
 * Tests the settings section where speech models are chosen, downloaded and removed and the hub
 * access token is kept. A click on "use" writes the choice to the defaults, and
 * PrimaryModelSwitch, which shares only those defaults with the section, acts on it. The first
 * test runs that whole path with real downloads from a local test server; the others put recording
 * callbacks on the model or pass RuntimeSettings and read the widgets. `layOut` writes into the
 * catalog's model folders on disk, which `cleanup` removes after each test.
 */
#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/PrimaryModelSwitch.h"
#include "Engine/Transcription/SwitchableTranscriber.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Engine/Transcription/WhisperTranscriber.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/FakeTranscriber.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/ModelHub/HubDownload.h"
#include "UI/AppModelFixture.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/ModelChoiceSection.h"
#include "UI/Theme/Theme.h"
#include "support/ModelHubTestServer.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

#include <atomic>

namespace {

// Whisper small downloaded and measured; Whisper medium downloading; the rest not here.
void layOut(AppModelFixture& app)
{
    // `find` gives a pointer that is dereferenced at once, so the name must be one the catalog
    // knows.
    const QString small = ModelCatalog::folderFor(*ModelCatalog::find(QStringLiteral("openai_whisper-small")));
    QDir().mkpath(small);
    // The file stays empty. Its presence makes the model count as here, and the size in the row's
    // text does not come from it.
    QFile model(small + QStringLiteral("/model.bin"));
    model.open(QIODevice::WriteOnly);
    // The row shows this rounded: 1.24 becomes "about 1.2 s" in the detail text that
    // `eachRowOffersWhatItsStateAllows` compares.
    app.base.defaults.setNumber(
        TranscriptionSettingsKeys::modelSpeedPrefix + QStringLiteral("openai_whisper-small"), 1.24);
    // The first two numbers are what the row shows as "412 of 1530 MB". The status is set on the
    // model by hand, so no transfer runs behind it.
    ModelDownloads::Status running {QStringLiteral("openai_whisper-medium"), ModelDownloads::Phase::downloading,
        {412'000'000, 1'530'000'000, 8'200'000, 136.0}, {}};
    app.model->setModelDownload(running);
}

} // namespace

class TestModelChoiceSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // neither files nor the theme carry over to the next.
    void cleanup()
    {
        // The appearance applies to the whole application, and the dark row of `renders` would
        // otherwise stay in force.
        Theme::setApplicationAppearance(ThemeAppearance::light);
        for (const char* name : {"openai_whisper-small", "openai_whisper-medium"}) {
            const QString folder = ModelCatalog::folderFor(*ModelCatalog::find(QString::fromLatin1(name)));
            FileTree::remove(folder);
            // A download that was cut short leaves its files in the staging folder and not in the
            // model's own, so both are removed.
            FileTree::remove(HubDownload::stagingFolder(folder));
        }
    }

    // Use on a model switches the running transcriber: at once to a model here, and to one that
    // is not once it has downloaded, the old one hearing until then.
    void aChoiceSwitchesTheRunningTranscriber_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("here");
        QTest::newRow("a model here") << "openai_whisper-small" << true;
        QTest::newRow("a model not here") << "openai_whisper-medium" << false;
    }
    void aChoiceSwitchesTheRunningTranscriber()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, here);
        AppModelFixture app;
        app.makeModel();
        layOut(app);
        const ModelEntry& entry = *ModelCatalog::find(chosen);
        ModelHubTestServer hub;
        hub.addRepository(entry.repository.text(), {{"model.bin", QByteArray(4000, 'w')}, {"config.json", "{}"}});
        // Keeps model.bin back until `release`, so the download is sure to be still running when
        // the test looks at its phase.
        hub.hold("model.bin");
        CurlHttpClient http;
        TaskScope tasks;
        // The base address is that of the local test server, so the download goes there and not to
        // the public hub.
        ModelDownloads downloads(http, tasks, app.base.defaults, {hub.baseUrl(), {}, {}, {}});
        // Atomic, so the ready listener may set it from whichever thread it is called on while the
        // test waits.
        std::atomic<bool> landed = false;
        // Each Whisper model answers with its name.
        FakeSpeechEngine engine([](const QString& model, std::span<const float>) { return Recognition {model}; });
        // What the fake engine has at the start. Whisper medium is missing, and the test adds it
        // by hand when its download is about to land.
        engine.installed = {"openai_whisper-small", "openai_whisper-base"};
        auto parakeet = std::make_unique<FakeTranscriber>();
        parakeet->result.text = QStringLiteral("parakeet");
        auto whisper = std::make_unique<WhisperTranscriber>(engine, tasks, RuntimeSettings {}, &downloads);
        // Taken before the pointer is moved. The move hands over ownership but leaves the object
        // where it is, so the reference holds as long as `transcriber` lives.
        WhisperTranscriber& whisperTranscriber = *whisper;
        SwitchableTranscriber transcriber(std::move(parakeet), std::move(whisper));
        PrimaryModelSwitch modelSwitch(transcriber, whisperTranscriber, &downloads, app.base.defaults, {});
        downloads.addReadyListener([&](const QString&) { landed = true; });
        ModelChoiceSection section(*app.model, app.base.defaults, {});
        // The engine's answer ignores the samples and the other fake's text is fixed, so the text
        // returned tells just one thing: which engine and model answered.
        const AudioSamples speech(16000, 0.1f);
        QCOMPARE(transcriber.transcribeHinted(speech, 16000).text, "parakeet");

        // A row's object name is the settings key of its group, a slash and the model's name,
        // since the same model can be listed in more than one group.
        QWidget* line = section.findChild<QWidget*>(TranscriptionSettingsKeys::primaryModel + '/' + chosen);
        QVERIFY(line);
        QTest::mouseClick(line->findChild<MirvaneButton*>("use"), Qt::LeftButton);
        if (!here) {
            // Downloading: the engine in use still hears.
            QCOMPARE(downloads.status().model, chosen);
            QCOMPARE(downloads.status().phase, ModelDownloads::Phase::downloading);
            QCOMPARE(transcriber.transcribeHinted(speech, 16000).text, "parakeet");
            // Comes before the release: once the file is let through, the download may finish at
            // any moment, and the engine must by then have the model.
            engine.installed.prepend(chosen);
            hub.release();
            // Runs the event loop while it waits and gives up after a time limit, so a download
            // that never lands fails the test instead of hanging it.
            QVERIFY(QTest::qWaitFor([&] { return landed.load(); }));
        }
        QCOMPARE(transcriber.transcribeHinted(speech, 16000).text, chosen);
    }

    // The download switches keep their settings.
    void theDownloadSwitchesKeepTheirSettings()
    {
        AppModelFixture app;
        app.makeModel();
        ModelChoiceSection section(*app.model, app.base.defaults, {});
        for (const QString& key :
            {TranscriptionSettingsKeys::modelsPresentOnly, TranscriptionSettingsKeys::modelsOnMetered}) {
            auto* toggle = section.findChild<QAbstractButton*>(key);
            // With nothing stored, both switches start off.
            QVERIFY(toggle && !toggle->isChecked());
            toggle->click();
            QCOMPARE(app.base.defaults.boolean(key).valueOr(false), true);
            // The other direction: a change made to the setting elsewhere must move the switch
            // without the section being built again.
            app.base.defaults.setBoolean(key, false);
            QVERIFY(!toggle->isChecked());
        }
    }

    // The token goes to the keyring through the model, is never shown, and the page says where
    // the token in use comes from.
    void theAccessToken_data()
    {
        // The enum travels as an int, so it need not be registered with Qt's type system.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("state");
        // Only the start of the label is compared, so these are opening words and not the whole
        // text.
        QTest::newRow("none") << int(AppModel::HubTokenSource::none) << "For a gated model: sign in";
        QTest::newRow("kept") << int(AppModel::HubTokenSource::keyring) << "A token is kept in the keyring";
        QTest::newRow("HF_TOKEN") << int(AppModel::HubTokenSource::environment) << "HF_TOKEN is set";
    }
    void theAccessToken()
    {
        QFETCH(int, source);
        QFETCH(QString, state);
        AppModelFixture app;
        app.makeModel();
        QList<QByteArray> kept;
        auto current = AppModel::HubTokenSource(source);
        // Reads `current` at each call, so a token stored through the callback below changes the
        // source the section sees next.
        app.model->hubAccessTokenSource = [&] { return current; };
        // Stands in for the keyring: a returned text is the reason for refusal, `nullopt` means
        // stored, and an empty token means forget.
        app.model->onStoreHubAccessToken = [&](const QByteArray& token) -> std::optional<QString> {
            if (token == "not a token")
                return QStringLiteral("That is no access token");
            kept << token;
            current = token.isEmpty() ? AppModel::HubTokenSource::none : AppModel::HubTokenSource::keyring;
            return std::nullopt;
        };
        ModelChoiceSection section(*app.model, app.base.defaults, {});
        section.show();
        auto* label = section.findChild<PageLabel*>("hubAccessTokenState");
        QVERIFY(label->text().startsWith(state));
        auto* field = section.findChild<QLineEdit*>();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Only a token in the keyring can be forgotten here; one from HF_TOKEN or none at all
        // leaves the button hidden.
        QCOMPARE(section.findChild<MirvaneButton*>("forgetToken")->isVisibleTo(&section),
            current == AppModel::HubTokenSource::keyring);
        // The field is still empty. This must not reach the callback, where an empty token would
        // mean forgetting the one that is kept.
        section.findChild<MirvaneButton*>("keepToken")->click();
        QVERIFY(kept.isEmpty());
        QTest::keyClicks(field, "not a token");
        section.findChild<MirvaneButton*>("keepToken")->click();
        QCOMPARE(label->text(), "That is no access token");
        // Makes sure the next keys are not added to the refused text.
        field->clear();
        // The spaces typed around the token must be gone when it arrives, as after a careless
        // paste.
        QTest::keyClicks(field, " hf_abc123 ");
        section.findChild<MirvaneButton*>("keepToken")->click();
        QCOMPARE(kept, QList<QByteArray> {"hf_abc123"});
        QVERIFY(field->text().isEmpty());
        section.findChild<MirvaneButton*>("forgetToken")->click();
        // Forgetting sends an empty token through the same callback. The extra brackets keep the
        // macro from splitting the list at its comma.
        QCOMPARE(kept, (QList<QByteArray> {"hf_abc123", ""}));
    }

    // Each row offers what its model's state allows, and says its size, languages and cost here.
    void eachRowOffersWhatItsStateAllows()
    {
        AppModelFixture app;
        app.makeModel();
        // Gives the three states compared below: small is here, medium is downloading, and large
        // is neither.
        layOut(app);
        QStringList asked;
        app.model->onStartModelDownload = [&](const QString& name) { asked << "download " + name; };
        app.model->onCancelModelDownload = [&] { asked << QStringLiteral("cancel"); };
        app.model->onRemoveModel = [&](const QString& name) { asked << "remove " + name; };
        ModelChoiceSection section(*app.model, app.base.defaults, {});
        section.resize(700, 1600);
        section.show();
        const auto row = [&](const QString& group, const QString& name) {
            QWidget* found = section.findChild<QWidget*>(group + '/' + name);
            return found;
        };
        // A button that does not exist counts as not offered. Visibility is asked relative to the
        // row, so it does not depend on what surrounds the row.
        const auto visible = [&](QWidget* line, const char* button) {
            auto* found = line->findChild<MirvaneButton*>(QString::fromLatin1(button));
            return found && found->isVisibleTo(line);
        };
        const QString primary = TranscriptionSettingsKeys::primaryModel;
        QWidget* small = row(primary, "openai_whisper-small");
        QWidget* medium = row(primary, "openai_whisper-medium");
        QWidget* large = row(primary, "openai_whisper-large-v3");
        QVERIFY(small && medium && large && row(primary, "parakeet"));
        QVERIFY(visible(small, "remove") && !visible(small, "download") && !visible(small, "cancel"));
        QVERIFY(visible(medium, "cancel") && !visible(medium, "download") && !visible(medium, "remove"));
        QVERIFY(visible(large, "download") && !visible(large, "remove"));
        // The shipped base cannot be removed from here.
        QVERIFY(!visible(row(primary, "openai_whisper-base"), "remove"));
        const QString smallText = small->findChild<PageLabel*>("detail")->text();
        QCOMPARE(smallText, "484 MB · 99 languages · here · text about 1.2 s after you let go for 5 s of speech");
        QVERIFY(medium->findChild<PageLabel*>("detail")->text().contains("412 of 1530 MB"));

        // The callbacks only record, so no click changes the state of another row, and `asked`
        // lists the requests in the order of the clicks.
        QTest::mouseClick(large->findChild<MirvaneButton*>("download"), Qt::LeftButton);
        QTest::mouseClick(medium->findChild<MirvaneButton*>("cancel"), Qt::LeftButton);
        QTest::mouseClick(small->findChild<MirvaneButton*>("remove"), Qt::LeftButton);
        QCOMPARE(asked, QStringList({"download openai_whisper-large-v3", "cancel", "remove openai_whisper-small"}));

        // The default engine is in use until another is chosen.
        QVERIFY(!visible(row(primary, "parakeet"), "use"));
        QTest::mouseClick(small->findChild<MirvaneButton*>("use"), Qt::LeftButton);
        QCOMPARE(app.base.defaults.string(primary).valueOr({}), "openai_whisper-small");
        // The choice moves "use" from one row to the other: the engine left behind can be chosen
        // again, the new one cannot.
        QVERIFY(visible(row(primary, "parakeet"), "use") && !visible(small, "use"));
    }

    void aVariableOverridesTheChoice_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("inUse");
        const QString primary = TranscriptionSettingsKeys::primaryModel;
        QTest::newRow("MIRVANE_WHISPER_MODEL") << "MIRVANE_WHISPER_MODEL"
                                               << "openai_whisper-medium" << primary << "openai_whisper-medium";
        // The value names an engine and not a model, so the row expected in use is a Whisper model
        // the variable does not spell out.
        QTest::newRow("MIRVANE_MAIN_MODEL=whisper") << "MIRVANE_MAIN_MODEL"
                                                    << "whisper" << primary << "distil-whisper_distil-large-v3_turbo";
        QTest::newRow("MIRVANE_MAIN_MODEL=parakeet") << "MIRVANE_MAIN_MODEL"
                                                     << "parakeet" << primary << "parakeet";
        QTest::newRow("MIRVANE_SECOND_EAR_MODEL")
            << "MIRVANE_SECOND_EAR_MODEL"
            << "openai_whisper-medium" << TranscriptionSettingsKeys::secondEarModel << "openai_whisper-medium";
    }
    void aVariableOverridesTheChoice()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, group);
        QFETCH(QString, inUse);
        AppModelFixture app;
        app.makeModel();
        // The stored choice is a model that no case expects in use, so a section that followed the
        // page's setting and not the variable would fail each case.
        app.base.defaults.setString(group, QStringLiteral("openai_whisper-small"));
        // No environment variable is set; the value goes straight into the field for it. The
        // conditional below yields the field itself, so the assignment writes to the one it picks.
        RuntimeSettings runtime;
        (variable == "MIRVANE_WHISPER_MODEL"       ? runtime.whisperModel
                : variable == "MIRVANE_MAIN_MODEL" ? runtime.mainModel
                                                   : runtime.secondEarModel)
            = value;
        ModelChoiceSection section(*app.model, app.base.defaults, runtime);
        auto* note = section.findChild<PageLabel*>(group + ".overridden");
        QVERIFY(note);
        QCOMPARE(note->text(), variable + " is set, so it chooses this model, not this page.");
        // The slash limits the match to rows and leaves out the note named with ".overridden". The
        // key is escaped so that a dot in it matches only a dot.
        for (QWidget* line :
            section.findChildren<QWidget*>(QRegularExpression("^" + QRegularExpression::escape(group) + "/"))) {
            const bool shown = line->findChild<PageLabel*>("inUse")->isVisibleTo(&section);
            // Holds for each row both ways: the model in use must show the label and no other row
            // may. The slash makes the whole model name match, not just its ending.
            QVERIFY2(shown == line->objectName().endsWith('/' + inUse), qPrintable(line->objectName()));
            // While a variable decides, no row can be chosen, not even one that is not in use.
            QVERIFY(!line->findChild<MirvaneButton*>("use")->isEnabled());
        }
    }

    void renders_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::newRow("light") << int(ThemeAppearance::light);
        QTest::newRow("dark") << int(ThemeAppearance::dark);
    }
    void renders()
    {
        QFETCH(int, appearance);
        Theme::setApplicationAppearance(ThemeAppearance(appearance));
        AppModelFixture app;
        app.makeModel();
        layOut(app);
        RuntimeSettings runtime;
        // Set for the second ear alone, so the picture shows one group overridden and the other
        // open to choice.
        runtime.secondEarModel = QStringLiteral("openai_whisper-small");
        app.model->hubAccessTokenSource = [] { return AppModel::HubTokenSource::keyring; };
        app.base.defaults.setBoolean(TranscriptionSettingsKeys::modelsOnMetered, true);
        ModelChoiceSection section(*app.model, app.base.defaults, runtime);
        // Takes the height the content asks for, so the picture holds the whole section.
        section.resize(720, section.sizeHint().height());
        section.show();
        // One pass is not enough: a layout change in a nested widget reaches its parents through
        // further posted events.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
        // Guards against a collapsed layout, and is checked even when no screenshots are wanted.
        QVERIFY(section.height() > 400);
        if (!Screenshots::wanted())
            return;
        QPixmap shot(section.size());
        shot.fill(Theme::color(Theme::paper, &section));
        // `DrawChildren` alone leaves out the section's own background, so the paper filled in
        // above shows through.
        section.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        Screenshots::save(shot.toImage(),
            QStringLiteral("model-choice-") + (appearance == int(ThemeAppearance::dark) ? "dark" : "light"));
    }
};

QTEST_MAIN(TestModelChoiceSection)
#include "TestModelChoiceSection.moc"
