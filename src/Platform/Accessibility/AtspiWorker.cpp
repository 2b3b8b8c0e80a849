#include "Platform/Accessibility/AtspiWorker.h"

#include "Platform/Foundation/Log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QString>

#include <atspi/atspi.h>
#include <pthread.h>

struct AtspiWorker::Loop
{
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    // Whether the worker owns the context and runs its loop; set before the start is told.
    bool running = false;
};

namespace {

gboolean runJob(gpointer data)
{
    auto* job = static_cast<std::function<void()>*>(data);
    try {
        (*job)();
    } catch (const std::exception& error) {
        mlog(QStringLiteral("✗ accessibility: job failed: %1").arg(QString::fromUtf8(error.what())));
    }
    return G_SOURCE_REMOVE;
}

void deleteJob(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

// Whether Qt's main thread iterates GLib's default context, which this worker must own.
bool qtIteratesDefaultContext()
{
    const QCoreApplication* application = QCoreApplication::instance();
    const QAbstractEventDispatcher* dispatcher
        = application ? QAbstractEventDispatcher::instance(application->thread()) : nullptr;
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

void AtspiWorker::reserveMainContext()
{
    // Read when the application object creates the main thread's dispatcher (and by every Qt
    // thread and Qt program started later, which run just as well without GLib's).
    qputenv("QT_NO_GLIB", "1");
}

AtspiWorker::AtspiWorker()
    : m_loop(std::make_unique<Loop>())
{
    std::promise<bool> started;
    std::future<bool> available = started.get_future();
    m_thread = std::thread([this, promise = std::move(started)]() mutable { run(std::move(promise)); });
    pthread_setname_np(m_thread.native_handle(), "atspi");
    m_available = available.get();
}

AtspiWorker::~AtspiWorker()
{
    if (m_loop->running) {
        GMainLoop* loop = m_loop->loop;
        post([loop] { g_main_loop_quit(loop); });
    }
    m_thread.join();
}

void AtspiWorker::post(std::function<void()> fn)
{
    // Always queued, never run in place: a thread that finds the default context free would
    // otherwise run the job itself. The heap copy is owned by the source and freed by
    // deleteJob once it has run.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runJob, new std::function<void()>(std::move(fn)), deleteJob);
    g_source_attach(source, m_loop->context);
    g_source_unref(source);
}

void AtspiWorker::run(std::promise<bool> started)
{
    m_loop->context = g_main_context_ref(g_main_context_default());
    m_loop->loop = g_main_loop_new(m_loop->context, FALSE);
    // Held for the worker's whole life, so that no other thread can dispatch the context.
    const bool owned = !qtIteratesDefaultContext() && g_main_context_acquire(m_loop->context);
    m_loop->running = owned;
    if (!owned)
        mlog(QStringLiteral("✗ accessibility: another thread runs GLib's default main context — AT-SPI is off"));

    const int status = owned ? atspi_init() : -1;
    const bool available = status == 0 || status == 1;
    started.set_value(available);

    if (owned)
        g_main_loop_run(m_loop->loop);

    if (available)
        atspi_exit();
    if (owned)
        g_main_context_release(m_loop->context);
    g_main_loop_unref(m_loop->loop);
    g_main_context_unref(m_loop->context);
}
