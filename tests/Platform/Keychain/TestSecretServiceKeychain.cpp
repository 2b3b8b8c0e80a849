/*
 * Checks the Secret Service keychain by writing, reading and removing two items that share a
 * service name and differ in their account. The tests need a private desktop session, except for
 * one that expects no Secret Service at all and so belongs in a separate run.
 */
#include "Platform/Keychain/KeychainItem.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "support/PrivateDesktopSession.h"

#include <QTest>

class TestSecretServiceKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The run without a session bus has nothing to clean.
        if (QByteArray(QTest::currentTestFunction()) == "unavailableWithoutSecretService")
            return;
        // This has to come before the removals, which would otherwise reach into the user's own
        // keyring. When it fails, Qt Test does not run the test function either.
        QVERIFY2(PrivateDesktopSession::isActive(), PrivateDesktopSession::kRefusal);
        m_session.remove();
        m_other.remove();
    }

    void roundTrip()
    {
        QVERIFY(m_keychain.isAvailable());
        QVERIFY(m_session.read().isAbsent());
        // The explicit length carries the zero byte and what follows it into the value; code that
        // treated it as a C string would stop after 26 bytes.
        const QByteArray secret = QByteArray("{\"access_token\":\"t\\u00e9\"}\0tail", 30);
        QString error;
        QVERIFY2(m_session.write(secret, &error), qPrintable(error));
        const KeychainRead read = m_session.read();
        QVERIFY(read.isFound());
        QCOMPARE(read.data, secret);
        QVERIFY(m_session.remove());
        QVERIFY(m_session.read().isAbsent());
        // Removing an item that is already gone counts as success.
        QVERIFY(m_session.remove());
    }

    void replaceKeepsOneItem()
    {
        QVERIFY(m_session.write("first"));
        QVERIFY(m_session.write("second"));
        QCOMPARE(m_session.read().data, QByteArray("second"));
        QVERIFY(m_session.remove());
        // Had the second write added an item beside the first, one would still be there.
        QVERIFY(m_session.read().isAbsent());
        // An empty value is still an item: found with no data, not absent.
        QVERIFY(m_session.write(QByteArray()));
        const KeychainRead empty = m_session.read();
        QVERIFY(empty.isFound());
        QVERIFY(empty.data.isEmpty());
    }

    void itemsAreIndependent()
    {
        QVERIFY(m_session.write("session"));
        QVERIFY(m_other.write("state"));
        QVERIFY(m_other.write("state 2"));
        QCOMPARE(m_session.read().data, QByteArray("session"));
        QVERIFY(m_other.remove());
        QCOMPARE(m_session.read().data, QByteArray("session"));
    }

    void unavailableWithoutSecretService()
    {
        QVERIFY(!m_keychain.isAvailable());
        const KeychainRead read = m_session.read();
        QVERIFY(read.isUnavailable());
        QVERIFY(!read.error.isEmpty());
        QString error;
        QVERIFY(!m_session.write("x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!m_session.remove());
    }

private:
    // Declared before the two items because members are initialised in this order and both are
    // built on it.
    SecretServiceKeychain m_keychain;
    KeychainItem m_session {m_keychain, QStringLiteral("app.mirvane.test"), QStringLiteral("session")};
    KeychainItem m_other {m_keychain, QStringLiteral("app.mirvane.test"), QStringLiteral("sync-state")};
};

QTEST_GUILESS_MAIN(TestSecretServiceKeychain)
#include "TestSecretServiceKeychain.moc"
