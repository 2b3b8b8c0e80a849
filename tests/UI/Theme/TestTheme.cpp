/*
 * Checks the palette's light and dark values, how a stored setting is read, and how a setting or a
 * forced window changes the colours in use. Qt Test runs a slot ending in _data first, then calls
 * the slot of the same name once per row, where QFETCH picks that row's columns. The application's
 * appearance is one global value shared by the tests, so cleanup() sets it back to light between
 * them.
 */
#include "Fakes/FakeColorScheme.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Theme/AppAppearance.h"
#include "UI/Theme/Theme.h"
#include "UI/UISettingsKeys.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// addColumn and QFETCH carry values through Qt's meta-type system, which has to know the type.
Q_DECLARE_METATYPE(ThemeColor)

namespace {

// QColor rounds channels to 16 bits and compares the rounded integers. Expected values therefore
// start from fractions: 0.906 is stored as 59375, while 231 of 255 would be stored as 59367 and
// fail.
QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row too, and after a failed test, so a test may leave the application
    // dark.
    void cleanup() { Theme::setApplicationAppearance(ThemeAppearance::light); }

    // A sample of the palette, with the names that share values.
    void lightAndDarkValues_data()
    {
        QTest::addColumn<ThemeColor>("colour");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("paper") << Theme::paper << rgb(0.906, 0.89, 0.855) << rgb(0.055, 0.063, 0.059);
        QTest::newRow("ink") << Theme::ink << rgb(0.098, 0.09, 0.078) << rgb(0.945, 0.941, 0.925);
        // forest and forestFill agree in the light and part in the dark, where forestBright takes
        // forest's value instead.
        QTest::newRow("forest") << Theme::forest << rgb(0.118, 0.29, 0.22) << rgb(0.506, 0.733, 0.635);
        QTest::newRow("forestFill") << Theme::forestFill << rgb(0.118, 0.29, 0.22) << rgb(0.145, 0.337, 0.263);
        QTest::newRow("forestBright") << Theme::forestBright << rgb(0.157, 0.369, 0.282) << rgb(0.506, 0.733, 0.635);
        QTest::newRow("signal") << Theme::signal << rgb(0.761, 0.267, 0.208) << rgb(0.937, 0.475, 0.416);
        QTest::newRow("goldWash") << Theme::goldWash << rgb(0.99, 0.968, 0.915) << rgb(0.118, 0.102, 0.068);
        QTest::newRow("surfaceRaised") << Theme::surfaceRaised << rgb(0.949, 0.965, 0.953) << rgb(0.141, 0.169, 0.153);
        // Rows named "is" compare with the other colour itself, so they hold the pair together
        // without fixing its value.
        QTest::newRow("canvas is paperLight") << Theme::canvas << Theme::paperLight.resolved(ThemeAppearance::light)
                                              << Theme::paperLight.resolved(ThemeAppearance::dark);
        QTest::newRow("surface is cream") << Theme::surface << Theme::cream.resolved(ThemeAppearance::light)
                                          << Theme::cream.resolved(ThemeAppearance::dark);
        QTest::newRow("graphiteMuted is muted") << Theme::graphiteMuted << Theme::muted.resolved(ThemeAppearance::light)
                                                << Theme::muted.resolved(ThemeAppearance::dark);
        // The four line colours are ink's red, green and blue with their own alpha, so a new ink
        // value must be repeated here.
        QTest::newRow("line") << Theme::line << rgb(0.098, 0.09, 0.078, 0.12) << rgb(0.945, 0.941, 0.925, 0.12);
        QTest::newRow("hairline") << Theme::hairline << rgb(0.098, 0.09, 0.078, 0.07) << rgb(0.945, 0.941, 0.925, 0.07);
        QTest::newRow("edge") << Theme::edge << rgb(0.098, 0.09, 0.078, 0.11) << rgb(0.945, 0.941, 0.925, 0.11);
        QTest::newRow("edgeSoft") << Theme::edgeSoft << rgb(0.098, 0.09, 0.078, 0.06) << rgb(0.945, 0.941, 0.925, 0.06);
    }

    void lightAndDarkValues()
    {
        QFETCH(ThemeColor, colour);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(colour.resolved(ThemeAppearance::light), light);
        QCOMPARE(colour.resolved(ThemeAppearance::dark), dark);
    }

    // In the dark the ink family turns light and the paper family dark.
    void inkStaysReadableOnPaper()
    {
        for (ThemeAppearance appearance : {ThemeAppearance::light, ThemeAppearance::dark}) {
            // HSL lightness is the mean of the largest and smallest channel. In the light that
            // gives about 0.088 for ink and 0.881 for paper, a gap of 0.79; in the dark about
            // 0.935 and 0.059, a gap of 0.88 the other way round.
            const double ink = Theme::ink.resolved(appearance).lightnessF();
            const double paper = Theme::paper.resolved(appearance).lightnessF();
            QVERIFY(std::abs(ink - paper) > 0.6);
        }
    }

    void storedAppearanceSetting_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<AppearanceSetting>("expected");
        QTest::newRow("nothing") << QJsonValue(QJsonValue::Undefined) << AppearanceSetting::light;
        QTest::newRow("system") << QJsonValue(QStringLiteral("system")) << AppearanceSetting::system;
        QTest::newRow("dark") << QJsonValue(QStringLiteral("dark")) << AppearanceSetting::dark;
        // Names match by exact case; an unknown name or a value of another type falls back to
        // light, as a missing one does.
        QTest::newRow("Dark") << QJsonValue(QStringLiteral("Dark")) << AppearanceSetting::light;
        QTest::newRow("auto") << QJsonValue(QStringLiteral("auto")) << AppearanceSetting::light;
        QTest::newRow("a number") << QJsonValue(2) << AppearanceSetting::light;
    }

    void storedAppearanceSetting()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(AppearanceSetting, expected);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        // An undefined value is never written, so that row reads a store without the key.
        if (!stored.isUndefined())
            defaults.setJson(UISettingsKeys::appearance, stored);
        QVERIFY(currentAppearanceSetting(defaults) == expected);
    }

    // Light is forced even on a dark desktop; system follows the desktop as it changes.
    void applyingTheSetting()
    {
        FakeColorScheme scheme;
        scheme.setPrefersDark(true);
        AppAppearance appearance(scheme);
        appearance.apply(AppearanceSetting::light);
        QVERIFY(Theme::applicationAppearance() == ThemeAppearance::light);
        appearance.apply(AppearanceSetting::system);
        QVERIFY(Theme::applicationAppearance() == ThemeAppearance::dark);
        // No apply() follows: the change has to reach Theme through the scheme alone.
        scheme.setPrefersDark(false);
        QVERIFY(Theme::applicationAppearance() == ThemeAppearance::light);
        appearance.apply(AppearanceSetting::dark);
        scheme.setPrefersDark(false);
        QVERIFY(Theme::applicationAppearance() == ThemeAppearance::dark);
    }

    // A window with its own appearance keeps it whatever the application's is.
    void forcedWindowAppearance()
    {
        QWidget panel;
        QWidget child(&panel);
        QWidget other;
        Theme::forceAppearance(panel, ThemeAppearance::dark);
        // The child is asked, not the panel, to show that the forced appearance is found through
        // the parent.
        QCOMPARE(Theme::color(Theme::paper, &child), Theme::paper.resolved(ThemeAppearance::dark));
        QCOMPARE(Theme::color(Theme::ink, &child), Theme::ink.resolved(ThemeAppearance::dark));
        QCOMPARE(Theme::color(Theme::paper, &other), Theme::paper.resolved(ThemeAppearance::light));
        Theme::setApplicationAppearance(ThemeAppearance::dark);
        QCOMPARE(Theme::color(Theme::paper, &other), Theme::paper.resolved(ThemeAppearance::dark));
    }
};

QTEST_MAIN(TestTheme)
#include "TestTheme.moc"
