#pragma once

#include "Platform/Foundation/Error.h"

// What the account backend throws besides transport failures (HttpTransportError).
class BackendError : public MirvaneError
{
public:
    enum class Kind {
        // An answer outside 200-299, with the service's message (possibly empty).
        http,
        notSignedIn,
        // Not an HTTP answer, or a success whose body is not the expected record.
        malformedResponse,
    };

    static BackendError http(int status, const QString& message);
    static BackendError notSignedIn();
    static BackendError malformedResponse();

    Kind kind() const { return m_kind; }
    // The HTTP status of an `http` error; 0 otherwise.
    int status() const { return m_status; }
    const QString& message() const { return m_message; }

private:
    BackendError(Kind kind, int status, QString message, QString description);

    Kind m_kind;
    int m_status;
    QString m_message;
};
