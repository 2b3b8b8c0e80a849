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

// Thrown by work that noticed its task was cancelled.
class CancelledError : public MirvaneError
{
public:
    CancelledError()
        : MirvaneError(QStringLiteral("cancelled"))
    {
    }
};
