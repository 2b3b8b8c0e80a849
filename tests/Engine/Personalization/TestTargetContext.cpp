/*
 * Checks how website hosts are brought to one form, so that different spellings of an address
 * compare equal. normalize covers a host alone, while hostFromUserInput covers typed text that may
 * carry a scheme, port or path, or hold no usable host. The last test covers the list of
 * scriptable browsers, whose ids are looked up as they are.
 */
#include "Engine/Personalization/TargetContext.h"

#include <QTest>

class TestTargetContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("spaces and case") << " WWW.Example.COM \n"
                                         << "example.com";
        QTest::newRow("second www stays") << "www.www.example.com"
                                          << "www.example.com";
        // Nothing remains once the prefix is gone, so the result is an empty string.
        QTest::newRow("www alone") << "www."
                                   << "";
        QTest::newRow("www inside") << "mail.www.example.com"
                                    << "mail.www.example.com";
    }

    void normalize()
    {
        QFETCH(QString, host);
        QFETCH(QString, normalized);
        QCOMPARE(TargetContext::normalize(host), normalized);
    }

    void hostFromUserInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "  \t\n"
                               << "";
        // A space inside the text makes the whole input unusable; it is not cut at the space.
        QTest::newRow("inner space") << "exa mple.com"
                                     << "";
        QTest::newRow("www alone") << "www."
                                   << "";
        QTest::newRow("bare") << "  Example.com "
                              << "example.com";
        QTest::newRow("www") << "www.github.com"
                             << "github.com";
        QTest::newRow("scheme kept") << "http://WWW.Example.com"
                                     << "example.com";
        // Port, path and query all go, leaving "docs.example.com".
        QTest::newRow("path and port") << "docs.example.com:8443/a/b?c=d"
                                       << "docs.example.com";
        QTest::newRow("other scheme") << "ftp://files.example.org/pub"
                                      << "files.example.org";
    }

    void hostFromUserInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, host);
        // value_or turns a missing host into an empty string, so the rows with an empty host
        // accept either.
        QCOMPARE(TargetContext::hostFromUserInput(input).value_or(QString()), host);
    }

    void browsersAreMatchedExactly()
    {
        QVERIFY(TargetContext::scriptableBrowsers().contains(QStringLiteral("google-chrome")));
        // The lookup respects case, so ids must be passed in their lower-case form.
        QVERIFY(!TargetContext::scriptableBrowsers().contains(QStringLiteral("Google-Chrome")));
    }
};

QTEST_GUILESS_MAIN(TestTargetContext)
#include "TestTargetContext.moc"
