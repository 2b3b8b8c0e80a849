/*
 * Plays a scripting service on its own named bus connection, so a test can observe what is loaded,
 * unloaded and started. Incoming calls reach the adaptor on m_thread and are recorded under
 * m_mutex, and the getters return copies under the same lock. Check isServing() first, since it is
 * true only if both the object and the service name were registered.
 */
#include "Fakes/FakeKWinScripting.h"

#include <QDBusMessage>
#include <QFile>
#include <QMetaObject>

FakeKWinScripting::FakeKWinScripting(const QString& address)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-kwin")))
{
    m_thread.start();
    m_root = new QObject;
    new FakeKWinScriptingAdaptor(m_root, *this);
    // The adaptor is a child of m_root and moves with it, so its slots run on m_thread.
    // Registering afterwards means no call can arrive before the move.
    m_root->moveToThread(&m_thread);
    m_serving = m_bus.registerObject(QStringLiteral("/Scripting"), m_root, QDBusConnection::ExportAdaptors)
        && m_bus.registerService(QStringLiteral("org.kde.KWin"));
}

FakeKWinScripting::~FakeKWinScripting()
{
    m_bus.unregisterService(QStringLiteral("org.kde.KWin"));
    // m_root lives on m_thread, so it is deleted there, and the blocking call needs that thread's
    // event loop still running. After quit() it would wait forever.
    QMetaObject::invokeMethod(
        m_root, [root = m_root] { delete root; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
}

int FakeKWinScripting::load(const QString& file, const QString& name)
{
    QFile script(file);
    if (!script.open(QIODevice::ReadOnly))
        return -1;
    std::lock_guard lock(m_mutex);
    m_text = QString::fromUtf8(script.readAll());
    m_loaded.append(name);
    // The id is the number of loads so far: 1 for the first script, 2 for the second, even under
    // the same name.
    return m_loaded.size();
}

bool FakeKWinScripting::unload(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_unloaded.append(name);
    // Names are not taken out of m_loaded, so unloading the same script twice returns true both
    // times.
    return m_loaded.contains(name);
}

void FakeKWinScripting::start()
{
    std::lock_guard lock(m_mutex);
    ++m_starts;
}

QDBusPendingCall FakeKWinScripting::callBack(const QString& service, const QString& path, const QString& interface,
    const QString& method, const QStringList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    for (const QString& argument : arguments)
        call << argument;
    return m_bus.asyncCall(call);
}

QString FakeKWinScripting::scriptText() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

QStringList FakeKWinScripting::loaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

QStringList FakeKWinScripting::unloaded() const
{
    std::lock_guard lock(m_mutex);
    return m_unloaded;
}

int FakeKWinScripting::starts() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}
