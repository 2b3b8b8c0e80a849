#include "Platform/Accessibility/AtspiWorker.h"

#include "Platform/Foundation/Log.h"

#include <QString>

#include <atspi/atspi.h>
#include <pthread.h>

struct AtspiWorker::Loop
{
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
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

} // namespace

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
    GMainLoop* loop = m_loop->loop;
    post([loop] { g_main_loop_quit(loop); });
    m_thread.join();
}

void AtspiWorker::post(std::function<void()> fn)
{
    // The heap copy is owned by the source and freed by deleteJob once it has run.
    g_main_context_invoke_full(
        m_loop->context, G_PRIORITY_DEFAULT, runJob, new std::function<void()>(std::move(fn)), deleteJob);
}

void AtspiWorker::run(std::promise<bool> started)
{
    m_loop->context = g_main_context_new();
    m_loop->loop = g_main_loop_new(m_loop->context, FALSE);
    g_main_context_push_thread_default(m_loop->context);

    const int status = atspi_init();
    const bool available = status == 0 || status == 1;
    if (available)
        atspi_set_main_context(m_loop->context);
    started.set_value(available);

    g_main_loop_run(m_loop->loop);

    if (available)
        atspi_exit();
    g_main_context_pop_thread_default(m_loop->context);
    g_main_loop_unref(m_loop->loop);
    g_main_context_unref(m_loop->context);
}
