/*
 * Checks how the install identifier is chosen, with a fake keychain standing in for the real one.
 * Each test fills the keychain, makes an InstallIdentity over it and compares what current()
 * returns with what the keychain then holds. A usable stored value is returned as it is, an
 * unusable one is replaced, and a keychain that can't be read is left alone.
 */
#include "Fakes/FakeKeychain.h"
#include "Platform/Foundation/Log.h"
#include "Telemetry/InstallIdentity.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString service = QStringLiteral("app.mirvane.telemetry");
const QString account = QStringLiteral("install-id");

// Accepts a lower-case version 4 UUID with hyphens, the form of a newly made identifier. The
// upper-case row below doesn't match it, so a stored value can't pass for a new one there.
bool isFreshIdentifier(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace

class TestInstallIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedValue_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing stored") << std::optional<QByteArray>() << false;
        QTest::newRow("upper-case UUID") << std::optional<QByteArray>("0F8FAD5B-D9CB-469F-A165-70867728950E") << true;
        QTest::newRow("any text") << std::optional<QByteArray>(" not a uuid ") << true;
        QTest::newRow("empty") << std::optional<QByteArray>("") << false;
        // These bytes can't occur in UTF-8, so they would not survive the way to QString and back;
        // the item counts as unusable and is replaced.
        QTest::newRow("not UTF-8") << std::optional<QByteArray>("\xff\xfe") << false;
    }

    void storedValue()
    {
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(bool, kept);
        FakeKeychain keychain;
        if (stored)
            keychain.set(service, account, *stored);
        InstallIdentity identity(keychain);
        const QString current = identity.current();
        if (kept) {
            QCOMPARE(current.toUtf8(), *stored);
            // Filling the keychain with set() doesn't add to writes(), so zero means that the
            // identity wrote nothing.
            QCOMPARE(keychain.writes(), 0);
        } else {
            QVERIFY2(isFreshIdentifier(current), qPrintable(current));
            QCOMPARE(keychain.value(service, account), current.toUtf8());
        }
        // Fixed for the life of the object, whatever happens to the item.
        keychain.set(service, account, "changed");
        QCOMPARE(identity.current(), current);
        // The next run reads what is stored.
        QCOMPARE(InstallIdentity(keychain).current(), QStringLiteral("changed"));
    }

    void unavailableKeychainIsNotOverwritten()
    {
        FakeKeychain keychain;
        keychain.set(service, account, "kept-id");
        keychain.setAvailable(false);
        LogCapture log;
        InstallIdentity locked(keychain);
        const QString current = locked.current();
        QVERIFY(isFreshIdentifier(current));
        // The identifier made here serves this object only. Storing it would replace the real one
        // as soon as the keychain could be written again.
        QCOMPARE(keychain.writes(), 0);
        keychain.setAvailable(true);
        QCOMPARE(keychain.value(service, account), QByteArray("kept-id"));
        QCOMPARE(InstallIdentity(keychain).current(), QStringLiteral("kept-id"));
    }
};

QTEST_GUILESS_MAIN(TestInstallIdentity)
#include "TestInstallIdentity.moc"
