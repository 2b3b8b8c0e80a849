#pragma once

#include "Engine/Insertion/FocusInspector.h"
#include "Platform/Accessibility/AccessibilityResult.h"

#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class FocusAccessibility;

// Judges from accessibility reads of the focused field whether a paste landed: a snapshot
// before the clipboard is written, the same reads after the paste. True (delivered), false
// (not delivered) or absent (cannot tell); false only when the same field is still focused,
// shows no change at a second look, and something positive speaks against it.
class PasteDeliveryVerifier
{
public:
    static constexpr qsizetype valueLengthCap = 40000;
    static constexpr double secondLookDelay = 0.3;

    // One reading of a field.
    struct FieldState
    {
        // Absent when unreadable, no text, or longer than the cap.
        std::optional<QString> value;
        std::optional<TextRange> selection;

        QString valueLabel() const;
        QString selectionLabel() const;
    };

    struct Snapshot
    {
        AccessibleElement focused;
        std::optional<QString> value;
        std::optional<TextRange> selection;
        QString app;
        QString bundleID;

        FieldState state() const { return {value, selection}; }
    };

    // The class list of a web page's element: native elements have none, and one that stops
    // answering is "unanswered".
    struct DomClasses
    {
        enum class Kind {
            native,
            unanswered,
            web,
        };
        Kind kind = Kind::native;
        QStringList names;

        // "native", "unanswered" or "web[" the first eight names joined by "," "]".
        QString label() const;
    };

    // NOTE: the string forms appear in log lines.
    enum class EditableAncestor {
        yes,
        none,
        unsupported,
        timedOut,
    };
    static QString toString(EditableAncestor ancestor);

    // How the second reading compares with the snapshot.
    enum class Comparison {
        changed,
        unchanged,
        cannotTell,
    };
    static Comparison compare(const FieldState& before, const FieldState& after);

    struct Judgement
    {
        std::optional<bool> verdict;
        QString reason;
    };
    // The verdict on a field that is still focused and unchanged after the second look.
    static Judgement judgeUnchanged(const DomClasses& classes, EditableAncestor ancestor);

    static bool isProxyInputClass(const QString& name);
    static bool isNonInputHostClass(const QString& name);

    PasteDeliveryVerifier(FocusAccessibility& accessibility, Clock& clock);

    // The field before the paste; absent for password fields and fields that cannot be read
    // (or that are proxies which never hold the text). With a budget, every read waits only
    // for what is left of it, and a field the budget cuts short is not snapshotted. Blocks;
    // call it off the main thread.
    std::optional<Snapshot> capture(
        const FocusInspector::Inspection& inspection, const std::optional<AccessibilityBudget>& budget = std::nullopt);
    // The verdict, about 150 ms after the paste key. Blocks up to the second look and the reads.
    std::optional<bool> delivered(const std::optional<Snapshot>& snapshot);
    // The field's value and caret, each read waiting up to the messaging time-out; absent
    // when neither could be read. Blocks; call it off the main thread.
    std::optional<FieldState> read(const AccessibleElement& element);
    // Whether the field now holds `pasted` just before its caret: the late look for a paste
    // whose field could not be read before the key. Blocks; call it off the main thread.
    bool showsBeforeCaret(const AccessibleElement& element, const QString& pasted);

private:
    std::optional<FieldState> read(const AccessibleElement& element, double valueTimeout, double selectionTimeout);
    DomClasses domClasses(const AccessibleElement& element, double timeout);
    EditableAncestor editableAncestor(const AccessibleElement& element);
    std::optional<bool> stillFocused(const AccessibleElement& element);

    FocusAccessibility& m_accessibility;
    Clock& m_clock;
};
