#pragma once

#include <QString>

#include <exception>
#include <string>

// Base of every error a Mirvane operation throws. Subsystems derive typed errors from it;
// description() is the readable text (user-facing only where the error reaches the user).
class MirvaneError : public std::exception
{
public:
    explicit MirvaneError(QString description = {})
        : m_description(std::move(description))
        , m_what(m_description.toStdString())
    {
    }

    virtual QString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_description;
    std::string m_what;
};

// The readable text of any error: description() of ours, what() of others.
inline QString describeError(const std::exception& error)
{
    if (const auto* mirvane = dynamic_cast<const MirvaneError*>(&error))
        return mirvane->description();
    return QString::fromUtf8(error.what());
}

inline QString describeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Thrown by work that noticed its task was cancelled.
class CancelledError : public MirvaneError
{
public:
    CancelledError()
        : MirvaneError(QStringLiteral("cancelled"))
    {
    }
};
