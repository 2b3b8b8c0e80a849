#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <mutex>

// KWin's scripting interface (org.kde.KWin /Scripting), served from a thread of its own on a bus
// the test names. It keeps the text of the scripts it is given instead of running them; the test
// plays the script's part with callBack().
class FakeKWinScripting : public QObject
{
    Q_OBJECT

public:
    explicit FakeKWinScripting(const QString& address);
    ~FakeKWinScripting() override;

    bool isServing() const { return m_serving; }
    QString scriptText() const;
    QStringList loaded() const;
    QStringList unloaded() const;
    int starts() const;
    // Calls `method` of `path` of `service` with these string arguments, as KWin's callDBus does.
    // Calls of the fake are handled in the order made: once one is answered, so are the earlier.
    QDBusPendingCall callBack(const QString& service, const QString& path, const QString& interface,
        const QString& method, const QStringList& arguments);

    // Called by the adaptor on the fake's thread.
    int load(const QString& file, const QString& name);
    bool unload(const QString& name);
    void start();

private:
    QThread m_thread;
    QObject* m_root = nullptr;
    QDBusConnection m_bus;
    bool m_serving = false;
    mutable std::mutex m_mutex;
    QString m_text;
    QStringList m_loaded;
    QStringList m_unloaded;
    int m_starts = 0;
};

class FakeKWinScriptingAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

public:
    FakeKWinScriptingAdaptor(QObject* root, FakeKWinScripting& fake)
        : QDBusAbstractAdaptor(root)
        , m_fake(fake)
    {
    }

public Q_SLOTS:
    int loadScript(const QString& file, const QString& name) { return m_fake.load(file, name); }
    bool unloadScript(const QString& name) { return m_fake.unload(name); }
    void start() { m_fake.start(); }

private:
    FakeKWinScripting& m_fake;
};
