#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Http/HttpClient.h"

// An exchange that did not complete (refused address, time-out, cancellation, no connection),
// thrown by clients that pass transport failures on unchanged. The description is the
// transport's own text.
class HttpTransportError : public MirvaneError
{
public:
    HttpTransportError(HttpFailure failure, QString message)
        : MirvaneError(std::move(message))
        , m_failure(failure)
    {
    }

    HttpFailure failure() const { return m_failure; }

    // Throws the failure of a result that is not ok; does nothing for an answered exchange.
    static void throwIfFailed(const HttpResult& result)
    {
        if (!result.ok())
            throw HttpTransportError(result.failure, result.message);
    }

private:
    HttpFailure m_failure;
};
