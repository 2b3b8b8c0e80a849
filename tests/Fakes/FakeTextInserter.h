#pragma once

#include "Engine/TextInserter.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

// An inserter that answers the test's outcome (or throws its error) and records every text.
class FakeTextInserter final : public TextInserter
{
public:
    InsertionOutcome outcome = InsertionOutcome::pasted;
    // Thrown as a MirvaneError when set.
    std::optional<QString> error;
    // Called on the worker before answering, e.g. to note the order of events.
    std::function<void(const QString&)> onInsert;

    InsertionOutcome insert(const QString& text) override;

    QStringList inserted() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_inserted;
};
