#pragma once

#include "Engine/Insertion/FocusInspector.h"
#include "Platform/Accessibility/AccessibilityError.h"

#include <QString>

#include <optional>

class Clock;
class TaskScope;
class FocusAccessibility;

// An opt-in diagnostic of the paste (MIRVANE_LEARN_PROBE=1): reads the focused field just
// before and after the paste, finds where the pasted text landed and logs one line of
// statuses, lengths and offsets; never any text of the field or the transcript.
class CorrectionProbe
{
public:
    static constexpr qint64 sizeCap = 20000;
    static constexpr double beforeTimeout = 0.1;
    static constexpr double afterTimeout = 0.5;
    static constexpr double firstLookDelay = 0.4;
    static constexpr double retryDelay = 0.75;

    struct ReadStatus
    {
        enum class Kind {
            failed,
            ok,
            tooLarge,
            unsupported,
            timedOut,
            invalidElement,
            secure,
            noElement,
        };
        Kind kind = Kind::noElement;
        // The error of a failed read.
        AccessibilityError error = AccessibilityError::success;

        QString label() const;
        bool operator==(const ReadStatus&) const = default;
    };

    struct Read
    {
        ReadStatus status;
        // Present only with ok.
        std::optional<QString> value;
        // The field's length as reported or measured, in UTF-16 units.
        std::optional<qint64> units;
        double elapsedMs = 0.0;

        // For example "ok(12u16,3.4ms)" or "no-element(0.0ms)".
        QString summary() const;
    };

    // NOTE: the names appear in log lines.
    enum class Anchor {
        held,
        found,
        notFound,
        unchanged,
        noReadBefore,
        noReadAfter,
        invalid,
        tooLarge,
        secure,
        noElement,
    };
    static QString toString(Anchor anchor);

    struct Verdict
    {
        Anchor anchor = Anchor::notFound;
        // A position in user-perceived characters.
        std::optional<int> offset;
        int matches = 0;

        bool operator==(const Verdict&) const = default;
    };

    struct Snapshot
    {
        Read before;
        std::optional<AccessibleElement> element;
        QString app;
        QString bundleID;
        QString target;
        QString subrole;
    };

    // Whether MIRVANE_LEARN_PROBE's text switches the probe on: exactly "1".
    static bool isEnabledIn(const std::optional<QString>& variable);

    // Where the pasted text lies in the field's new text, in user-perceived characters.
    static Verdict anchor(const QString& before, const QString& after, const QString& pasted);
    static Verdict judge(const Read& before, const Read& after, const QString& pasted);

    CorrectionProbe(FocusAccessibility& accessibility, Clock& clock, TaskScope& tasks, bool enabled);

    bool isEnabled() const { return m_enabled; }

    // The field before the paste; absent when the probe is off. Blocks for at most two short
    // reads; call it off the main thread, before the clipboard is written.
    std::optional<Snapshot> begin(const FocusInspector::Inspection& inspection);
    // Starts the after-reads and the log line on a task of their own and returns at once.
    void finish(std::optional<Snapshot> snapshot, const QString& pasted);

private:
    Read read(const AccessibleElement& element, double timeout);
    QString editableAncestor(const AccessibleElement& element);
    void runFinish(const Snapshot& snapshot, const QString& pasted);

    FocusAccessibility& m_accessibility;
    Clock& m_clock;
    TaskScope& m_tasks;
    bool m_enabled;
};
