/*
 * Checks that numbers, flags and text read from environment variables are parsed strictly and
 * apart from the process's locale. The number rows run twice: once in the locale the run starts
 * with, and once under a German one that CommaLocale compiles into a temporary folder. Both the
 * locale and the environment belong to the whole process, so the fixture owns the CommaLocale and
 * gives it up in cleanupTestCase().
 */
#include "Platform/Foundation/Environment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

// A German locale compiled for this run (the system may have none): its decimal mark is a
// comma, which strtod follows.
class CommaLocale
{
public:
    // Each failed step returns with m_active still false, so a system that can't build the locale
    // leads to a skipped test and not to a failure.
    CommaLocale()
    {
        if (!m_folder.isValid())
            return;
        // The compiled folder must bear the same name that setlocale() is given below, since that
        // is how it is found under LOCPATH.
        const QString name = QStringLiteral("de_DE.UTF-8");
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                m_folder.filePath(name)});
        // The wait has no time limit, so false means that localedef didn't run, for instance
        // because it isn't installed.
        if (!localedef.waitForFinished(-1) || localedef.exitStatus() != QProcess::NormalExit
            || localedef.exitCode() != 0)
            return;
        // Must come before setlocale(), which searches this folder when it loads the locale.
        qputenv("LOCPATH", m_folder.path().toUtf8());
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // The body runs before m_folder is destroyed, so the process leaves the locale before its
    // files are deleted.
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
    }
    // A copy's destructor would reset the locale while the other object still relies on it.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // True once strtod reads "0,8" as a number.
    bool isActive() const { return m_active && std::strtod("0,5", nullptr) == 0.5; }

private:
    QTemporaryDir m_folder;
    bool m_active = false;
};

} // namespace

class TestEnvironment : public QObject
{
    Q_OBJECT

    std::unique_ptr<CommaLocale> m_commaLocale;

private Q_SLOTS:
    void numberNeedsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        // Compared only when the text parses; the 0.0 of the failing rows is a filler.
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QStringLiteral("3") << true << 3.0;
        QTest::newRow("fraction") << QStringLiteral("0.35") << true << 0.35;
        QTest::newRow("negative exponent") << QStringLiteral("-1e-2") << true << -0.01;
        QTest::newRow("trailing text") << QStringLiteral("3s") << false << 0.0;
        // strtod() would skip this blank and would take the "nan" below as a value; number() has
        // to turn down both.
        QTest::newRow("leading space") << QStringLiteral(" 3") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        // Under a comma locale strtod() reads all of this text as 0.8, which the second run of the
        // rows would expose.
        QTest::newRow("decimal comma") << QStringLiteral("0,8") << false << 0.0;
    }

    void numberNeedsTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(double, value);
        qputenv("MIRVANE_TEST_NUMBER", text.toUtf8());
        const auto number = Environment::number("MIRVANE_TEST_NUMBER");
        QCOMPARE(number.has_value(), parses);
        if (parses)
            QCOMPARE(*number, value);
    }

    // The user's locale changes nothing: "0.8" stays a number and "0,8" none.
    void numberIgnoresTheUserLocale_data() { numberNeedsTheWholeText_data(); }

    void numberIgnoresTheUserLocale()
    {
        // The slot runs once for each row, but the locale is built only on the first. A failed
        // attempt also leaves an object behind, so it isn't repeated.
        if (!m_commaLocale)
            m_commaLocale = std::make_unique<CommaLocale>();
        if (!m_commaLocale->isActive())
            QSKIP("no German locale could be made here (localedef or its sources are missing)");
        // A plain call inside the running slot, so its QFETCH reads the current row of this test;
        // the column names must therefore match.
        numberNeedsTheWholeText();
    }

    void cleanupTestCase() { m_commaLocale.reset(); }

    // Case doesn't matter, and an unknown word gives nullopt instead of false, so a caller can
    // tell it from "off". An unset variable gives nullopt as well.
    void flagWords()
    {
        const QList<QPair<QByteArray, std::optional<bool>>> cases {
            {"on", true},
            {"TRUE", true},
            {"1", true},
            {"yes", true},
            {"off", false},
            {"0", false},
            {"No", false},
            {"maybe", std::nullopt},
        };
        for (const auto& [text, expected] : cases) {
            qputenv("MIRVANE_TEST_FLAG", text);
            QCOMPARE(Environment::flag("MIRVANE_TEST_FLAG"), expected);
        }
        qunsetenv("MIRVANE_TEST_FLAG");
        QVERIFY(!Environment::flag("MIRVANE_TEST_FLAG"));
        QVERIFY(!Environment::text("MIRVANE_TEST_FLAG"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "TestEnvironment.moc"
