#pragma once

#include "Engine/Formatting/TextFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "support/Gate.h"

#include <functional>
#include <mutex>
#include <optional>

// A formatter that applies the test's function (the identity by default), optionally held at a
// gate, and records every call. Set the fields before the dictation that uses them.
class FakeTextFormatter final : public TextFormatter
{
public:
    std::function<QString(const QString&)> transform = [](const QString& text) { return text; };
    // Thrown as a MirvaneError by format when set.
    std::optional<QString> error;
    Gate* gate = nullptr;

    QString format(const QString& text, const QStringList& hints, const FormattingStyle& style) override;
    void prewarm() override;
    void warmForDictation(bool speechReady) override;
    void rampForMerge() override;
    void releaseModels() override;

    struct Call
    {
        QString text;
        QStringList hints;
        FormattingStyle style;
    };
    QList<Call> calls() const;
    // "prewarm", "warm(true)", "warm(false)", "ramp", "release", "format" in call order.
    QStringList hooks() const;

private:
    void note(const QString& hook);

    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    QStringList m_hooks;
};
