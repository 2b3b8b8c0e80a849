/*
 * Lists and records sound server inputs by turning libpulse's callbacks into calls that block. The
 * calling thread makes a request with the loop locked and sleeps; the loop's thread runs the
 * callback, which stores its result and signals, and the caller looks at the state again. A
 * listing keeps its connection for that exchange alone, while a successful start leaves a Stream
 * behind, whose fragments go from the loop's thread straight to the sink. Callbacks hold raw
 * pointers to their Listing or Stream, so a listing waits for its requests to end and a Stream
 * detaches its callbacks before it goes.
 */
#include "Platform/AudioDevice/AudioCapturePulse.h"

#include "Platform/AudioDevice/SampleRate.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <vector>

namespace {

// A short fragment: the server's default would hold back the first samples for seconds.
constexpr uint32_t kFragmentBytes = uint32_t(kSpeechSampleRate / 10 * sizeof(float));

// Wakes the threads sleeping in pa_threaded_mainloop_wait. The 0 means the caller does not wait
// for them to react; each waiter checks its own condition again, so a signal meant for something
// else does no harm.
void signalLoop(pa_threaded_mainloop* loop)
{
    pa_threaded_mainloop_signal(loop, 0);
}

} // namespace

// One connection to the sound server on a main loop thread of its own. NOTE: libpulse calls on
// it are made with the loop locked, from any thread but the loop's own, except in callbacks.
class AudioCapturePulse::Connection
{
public:
    // Blocks until the context is ready or has failed. A failure is left in m_error, so callers
    // must check ok() before they use the loop or the context.
    Connection()
        : m_loop(pa_threaded_mainloop_new())
    {
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
            m_error = QStringLiteral("the sound server's event loop could not start");
            return;
        }
        // The loop's thread is already running here, so the context is made and connected under
        // the lock.
        Lock lock(*this);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "mirvane");
        if (!m_context) {
            m_error = QStringLiteral("no sound server context could be made");
            return;
        }
        // Set before connecting: the wait below is woken by this callback alone.
        pa_context_set_state_callback(
            m_context, [](pa_context*, void* loop) { signalLoop(static_cast<pa_threaded_mainloop*>(loop)); }, m_loop);
        // Never spawns a server of its own: a desktop starts (or socket-activates) its server.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            m_error = describe();
            return;
        }
        // The state is read before each wait, and the wait gives up the lock only while it sleeps.
        // A change therefore cannot slip in between the check and the sleep.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                m_error = describe();
                return;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    ~Connection()
    {
        if (m_context) {
            {
                // This scope ends before the loop is stopped: stopping joins a thread that needs
                // the lock, so holding it there would deadlock.
                Lock lock(*this);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
            }
        }
        // Joins the loop's thread: no callback runs after this.
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    pa_threaded_mainloop* loop() const { return m_loop; }
    pa_context* context() const { return m_context; }

    // Reads the context's last error, so call it before another request on the context can replace
    // that error.
    QString describe() const
    {
        return QStringLiteral("no sound server (%1)").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
    }

    // Waits, with the loop locked, until the operation is over; false when it never ran.
    bool finish(pa_operation* operation) const
    {
        if (!operation)
            return false;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        // The caller owns the reference the request returned. True means only that the operation
        // no longer runs; a cancelled one gives true as well.
        pa_operation_unref(operation);
        return true;
    }

    // Holds the loop's lock for a scope. The connection must outlive it, since the destructor
    // still unlocks the loop.
    class Lock
    {
    public:
        explicit Lock(const Connection& connection)
            : m_loop(connection.m_loop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

private:
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    QString m_error;
};

namespace {

// What the listing callbacks fill in. It carries the loop because a callback gets just one data
// pointer and has to signal too.
struct Listing
{
    // Dangles once listInputs has returned, because the loop ends with its connection.
    pa_threaded_mainloop* loop = nullptr;
    QList<AudioDeviceInfo> devices;
    QString defaultName;
};

// The server's inputs in its own order, without the monitors of its outputs; none when it
// cannot be reached.
Listing listInputs(bool withDefault)
{
    AudioCapturePulse::Connection connection;
    Listing listing {connection.loop(), {}, {}};
    if (!connection.ok())
        return listing;
    // Declared after the connection, so it is released before the connection's destructor joins
    // the loop's thread.
    AudioCapturePulse::Connection::Lock lock(connection);
    connection.finish(pa_context_get_source_info_list(
        connection.context(),
        [](pa_context*, const pa_source_info* info, int last, void* data) {
            auto* listing = static_cast<Listing*>(data);
            // libpulse calls once per source and then once more with a nonzero value, negative on
            // failure. That last call has no info to read, so this check comes first.
            if (last) {
                signalLoop(listing->loop);
                return;
            }
            if (info->monitor_of_sink != PA_INVALID_INDEX)
                return;
            listing->devices.append(AudioDeviceInfo {
                QString::fromUtf8(info->name), QString::fromUtf8(info->description), int(info->sample_spec.channels)});
        },
        &listing));
    if (withDefault) {
        connection.finish(pa_context_get_server_info(
            connection.context(),
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* listing = static_cast<Listing*>(data);
                if (info && info->default_source_name)
                    listing->defaultName = QString::fromUtf8(info->default_source_name);
                signalLoop(listing->loop);
            },
            &listing));
    }
    return listing;
}

} // namespace

// A record stream and the connection it runs on.
class AudioCapturePulse::Stream
{
public:
    explicit Stream(AudioCaptureSink& sink)
        : m_sink(sink)
    {
    }

    // With the lock held no callback is halfway through, and with both callbacks removed the
    // disconnect is not reported as a lost capture. The connection itself is destroyed after this
    // body, once the lock is released.
    ~Stream()
    {
        if (!m_stream)
            return;
        Connection::Lock lock(m_connection);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    // Connects the record stream and waits until it is ready or has failed. After a failure the
    // object is only good for destruction.
    AudioCaptureStart open(const QString& deviceId)
    {
        AudioCaptureStart result;
        if (!m_connection.ok()) {
            result.error = AudioCaptureError::startFailed;
            result.detail = m_connection.error();
            return result;
        }
        Connection::Lock lock(m_connection);
        // This matches what the sink is promised, so read() can pass fragments on without
        // converting them.
        const pa_sample_spec spec {PA_SAMPLE_FLOAT32LE, uint32_t(kSpeechSampleRate), 1};
        m_stream = pa_stream_new(m_connection.context(), "Dictation", &spec, nullptr);
        if (!m_stream) {
            result.error = AudioCaptureError::formatUnusable;
            result.detail = m_connection.describe();
            return result;
        }
        pa_stream_set_state_callback(
            m_stream, [](pa_stream* stream, void* self) { static_cast<Stream*>(self)->stateChanged(stream); }, this);
        pa_stream_set_read_callback(
            m_stream, [](pa_stream* stream, size_t, void* self) { static_cast<Stream*>(self)->read(stream); }, this);
        const uint32_t any = uint32_t(-1);
        // The value -1 leaves a field to the server; only the last one, the fragment size, is
        // chosen: 16000 / 10 = 1600 samples of 4 bytes, or 6400 bytes, which is 100 ms.
        const pa_buffer_attr buffer {any, any, any, any, kFragmentBytes};
        const QByteArray device = deviceId.toUtf8();
        if (pa_stream_connect_record(m_stream, device.constData(), &buffer, PA_STREAM_ADJUST_LATENCY) == 0) {
            for (;;) {
                const pa_stream_state_t state = pa_stream_get_state(m_stream);
                if (state == PA_STREAM_READY) {
                    // Set while the lock is still held, so no state callback can run between the
                    // check and this line. Earlier failures are returned from here; later ones go
                    // to captureLost.
                    m_running = true;
                    result.deviceRate = kSpeechSampleRate;
                    result.deviceChannels = 1;
                    return result;
                }
                if (!PA_STREAM_IS_GOOD(state))
                    break;
                pa_threaded_mainloop_wait(m_connection.loop());
            }
        }
        // The server reports an unknown source name as a missing entity, which tells an unplugged
        // device from other failures.
        if (pa_context_errno(m_connection.context()) == PA_ERR_NOENTITY) {
            result.error = AudioCaptureError::deviceNotFound;
            result.detail = QStringLiteral("the input device “%1” is not connected").arg(deviceId);
        } else {
            result.error = AudioCaptureError::startFailed;
            result.detail = m_connection.describe();
        }
        return result;
    }

private:
    // On the loop's thread, with the loop locked. A server that dies fails its streams.
    void stateChanged(pa_stream* stream)
    {
        // Signals in every state, because open() sleeps on these changes before m_running is set.
        signalLoop(m_connection.loop());
        if (!m_running || PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            return;
        // Cleared before the sink is told, so a further state change cannot report the loss twice.
        m_running = false;
        m_sink.captureLost(m_connection.describe());
    }

    // On the loop's thread, with the loop locked.
    void read(pa_stream* stream)
    {
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            // Zero bytes mean the buffer is empty, and then there is nothing to drop.
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole in the stream carries no data, only its length.
            if (data) {
                // The fragment belongs to libpulse until the drop below, so the sink is called
                // first. Both views in the block point at the same samples.
                const auto* samples = static_cast<const float*>(data);
                const auto count = qsizetype(bytes / sizeof(float));
                m_sink.captured(AudioCaptureBlock {samples, count, double(kSpeechSampleRate), samples, count});
            }
            pa_stream_drop(stream);
        }
    }

    AudioCaptureSink& m_sink;
    // NOTE: declared before the stream, which must go first.
    Connection m_connection;
    pa_stream* m_stream = nullptr;
    // With the loop locked: the stream delivers, and its end is a loss.
    bool m_running = false;
};

AudioCapturePulse::AudioCapturePulse() = default;

AudioCapturePulse::~AudioCapturePulse()
{
    stop();
}

QList<AudioDeviceInfo> AudioCapturePulse::inputDevices()
{
    return listInputs(false).devices;
}

std::optional<AudioDeviceInfo> AudioCapturePulse::defaultInputDevice()
{
    // A default that is a monitor is missing from the devices, so it gives no result, just as an
    // unreachable server does.
    const Listing listing = listInputs(true);
    for (const AudioDeviceInfo& device : listing.devices) {
        if (device.id == listing.defaultName)
            return device;
    }
    return std::nullopt;
}

AudioCaptureStart AudioCapturePulse::start(const QString& deviceId, AudioCaptureSink& sink)
{
    std::lock_guard lock(m_mutex);
    // The old capture ends before the new one opens, so a failed start leaves nothing running.
    m_stream.reset();
    auto stream = std::make_unique<Stream>(sink);
    const AudioCaptureStart result = stream->open(deviceId);
    // Blocks may already be reaching the sink here, since open() has released the loop. A failed
    // stream is destroyed on return.
    if (result.ok())
        m_stream = std::move(stream);
    return result;
}

void AudioCapturePulse::stop()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
}
