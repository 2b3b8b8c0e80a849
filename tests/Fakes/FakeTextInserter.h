#pragma once

#include "Engine/TextInserter.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// An inserter that answers the test's outcome (or throws its error) and records every text.
class FakeTextInserter final : public TextInserter
{
public:
    InsertionOutcome outcome = InsertionOutcome::pasted;
    // Thrown as a MirvaneError when set.
    std::optional<QString> error;
    // Called on the worker before answering, e.g. to note the order of events.
    std::function<void(const QString&)> onInsert;
    // The look ahead it hands out; none when unset.
    std::function<std::optional<Task<CaretReading>>()> readingAhead;

    using TextInserter::insert;
    InsertionOutcome insert(const QString& text, const Hints& hints) override;

    QStringList inserted() const;
    // What each insert was told, in order.
    std::vector<Hints> hints() const;
    // How many looks ahead were asked for.
    int readsAhead() const;
    std::optional<Task<CaretReading>> readAhead() override;

private:
    mutable std::mutex m_mutex;
    QStringList m_inserted;
    std::vector<Hints> m_hints;
    int m_readsAhead = 0;
};
