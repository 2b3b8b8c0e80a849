#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "UI/AppModelFixture.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/ModelChoiceSection.h"
#include "UI/Theme/Theme.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

namespace {

// Whisper small downloaded and measured; Whisper medium downloading; the rest not here.
void layOut(AppModelFixture& app)
{
    const QString small = ModelCatalog::folderFor(*ModelCatalog::find(QStringLiteral("openai_whisper-small")));
    QDir().mkpath(small);
    QFile model(small + QStringLiteral("/model.bin"));
    model.open(QIODevice::WriteOnly);
    app.base.defaults.setNumber(
        TranscriptionSettingsKeys::modelSpeedPrefix + QStringLiteral("openai_whisper-small"), 1.24);
    ModelDownloads::Status running {QStringLiteral("openai_whisper-medium"), ModelDownloads::Phase::downloading,
        {412'000'000, 1'530'000'000, 8'200'000, 136.0}, {}};
    app.model->setModelDownload(running);
}

} // namespace

class TestModelChoiceSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        Theme::setApplicationAppearance(ThemeAppearance::light);
        QDir(ModelCatalog::folderFor(*ModelCatalog::find(QStringLiteral("openai_whisper-small")))).removeRecursively();
    }

    // Each row offers what its model's state allows, and says its size, languages and cost here.
    void eachRowOffersWhatItsStateAllows()
    {
        AppModelFixture app;
        app.makeModel();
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

        QTest::mouseClick(large->findChild<MirvaneButton*>("download"), Qt::LeftButton);
        QTest::mouseClick(medium->findChild<MirvaneButton*>("cancel"), Qt::LeftButton);
        QTest::mouseClick(small->findChild<MirvaneButton*>("remove"), Qt::LeftButton);
        QCOMPARE(asked, QStringList({"download openai_whisper-large-v3", "cancel", "remove openai_whisper-small"}));

        // The default engine is in use until another is chosen.
        QVERIFY(!visible(row(primary, "parakeet"), "use"));
        QTest::mouseClick(small->findChild<MirvaneButton*>("use"), Qt::LeftButton);
        QCOMPARE(app.base.defaults.string(primary).valueOr({}), "openai_whisper-small");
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
        app.base.defaults.setString(group, QStringLiteral("openai_whisper-small"));
        RuntimeSettings runtime;
        (variable == "MIRVANE_WHISPER_MODEL"       ? runtime.whisperModel
                : variable == "MIRVANE_MAIN_MODEL" ? runtime.mainModel
                                                   : runtime.secondEarModel)
            = value;
        ModelChoiceSection section(*app.model, app.base.defaults, runtime);
        auto* note = section.findChild<PageLabel*>(group + ".overridden");
        QVERIFY(note);
        QCOMPARE(note->text(), variable + " is set, so it chooses this model, not this page.");
        for (QWidget* line :
            section.findChildren<QWidget*>(QRegularExpression("^" + QRegularExpression::escape(group) + "/"))) {
            const bool shown = line->findChild<PageLabel*>("inUse")->isVisibleTo(&section);
            QVERIFY2(shown == line->objectName().endsWith('/' + inUse), qPrintable(line->objectName()));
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
        runtime.secondEarModel = QStringLiteral("openai_whisper-small");
        ModelChoiceSection section(*app.model, app.base.defaults, runtime);
        section.resize(720, section.sizeHint().height());
        section.show();
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
        QVERIFY(section.height() > 400);
        if (!Screenshots::wanted())
            return;
        QPixmap shot(section.size());
        shot.fill(Theme::color(Theme::paper, &section));
        section.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        Screenshots::save(shot.toImage(),
            QStringLiteral("model-choice-") + (appearance == int(ThemeAppearance::dark) ? "dark" : "light"));
    }
};

QTEST_MAIN(TestModelChoiceSection)
#include "TestModelChoiceSection.moc"
