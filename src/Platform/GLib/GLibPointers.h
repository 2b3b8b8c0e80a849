#pragma once

// Owners of GLib references for the platform layers built on GLib libraries (libsecret,
// libatspi). NOTE: include only from .cpp files of those layers.

#include <QString>

#include <memory>

#include <glib-object.h>

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// Owns one reference to a GObject.
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// A GError filled through out() and freed with the holder.
struct GErrorHolder
{
    GError* error = nullptr;

    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }

    GError** out() { return &error; }
    explicit operator bool() const { return error != nullptr; }
    QString message(const char* fallback = "unavailable") const
    {
        return QString::fromUtf8(error && error->message ? error->message : fallback);
    }
};
