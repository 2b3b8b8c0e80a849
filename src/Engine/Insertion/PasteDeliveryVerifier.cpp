/*
 * Works out whether a paste reached a field by reading its value and selection before and after.
 * capture takes the first reading and drops fields that give no usable evidence; delivered takes
 * the later ones through the same read, and compare sorts each pair into changed, unchanged or
 * cannot tell. Only a field that stays unchanged and focused goes on to judgeUnchanged, which
 * weighs its DOM classes and editable ancestor. A field that cannot be read, or whose focus cannot
 * be confirmed, gets an absent verdict rather than false. The snapshot carries all state between
 * the two calls.
 */
#include "Engine/Insertion/PasteDeliveryVerifier.h"

#include "Platform/Accessibility/FocusAccessibility.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"

namespace {

constexpr double timeout = FocusInspector::messagingTimeout;

// A missing value on either side is no difference. Comparing in NFC keeps an "é" reported once as
// one code point and once as "e" plus an accent from passing for a change.
bool valuesDiffer(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a && b && !Text::equalNfc(*a, *b);
}

} // namespace

QString PasteDeliveryVerifier::FieldState::valueLabel() const
{
    if (!value)
        return QStringLiteral("unreadable");
    if (value->isEmpty())
        return QStringLiteral("empty");
    // Only the length in UTF-16 units goes into the log, as in "12u16", not the field's text.
    return QStringLiteral("%1u16").arg(value->size());
}

QString PasteDeliveryVerifier::FieldState::selectionLabel() const
{
    if (!selection)
        return QStringLiteral("none");
    return QStringLiteral("{%1,%2}").arg(selection->location).arg(selection->length);
}

QString PasteDeliveryVerifier::DomClasses::label() const
{
    switch (kind) {
    case Kind::native:
        return QStringLiteral("native");
    case Kind::unanswered:
        return QStringLiteral("unanswered");
    case Kind::web:
        break;
    }
    return QStringLiteral("web[%1]").arg(names.mid(0, 8).join(QLatin1Char(',')));
}

QString PasteDeliveryVerifier::toString(EditableAncestor ancestor)
{
    switch (ancestor) {
    case EditableAncestor::yes:
        return QStringLiteral("yes");
    case EditableAncestor::none:
        return QStringLiteral("none");
    case EditableAncestor::unsupported:
        return QStringLiteral("unsupported");
    case EditableAncestor::timedOut:
        break;
    }
    return QStringLiteral("timed-out");
}

bool PasteDeliveryVerifier::isProxyInputClass(const QString& name)
{
    return name == QLatin1String("xterm-helper-textarea");
}

bool PasteDeliveryVerifier::isNonInputHostClass(const QString& name)
{
    return name == QLatin1String("zarozid-top-scrim-host");
}

PasteDeliveryVerifier::Comparison PasteDeliveryVerifier::compare(const FieldState& before, const FieldState& after)
{
    // A changed text settles it, whatever the selections say.
    if (valuesDiffer(before.value, after.value))
        return Comparison::changed;
    // Reached with equal texts or with one unreadable. The caret can still show a paste: replacing
    // a selected word with the same word leaves the text alone but moves {0,5} to {5,0}.
    if (before.selection && after.selection)
        return *before.selection == *after.selection ? Comparison::unchanged : Comparison::changed;
    if (before.value && after.value)
        return Comparison::unchanged;
    return Comparison::cannotTell;
}

PasteDeliveryVerifier::Judgement PasteDeliveryVerifier::judgeUnchanged(
    const DomClasses& classes, EditableAncestor ancestor)
{
    // Looked at before the ancestor and the kind, because an overlay's class is enough on its own
    // to rule out delivery.
    if (classes.kind == DomClasses::Kind::web) {
        for (const QString& name : classes.names) {
            if (isNonInputHostClass(name))
                return {false, QStringLiteral("not delivered — .%1 is an overlay, not a text input").arg(name)};
        }
    }
    // Applies to every kind, so even an element that did not answer for its classes gets false
    // here rather than an absent verdict.
    if (ancestor == EditableAncestor::none)
        return {false,
            QStringLiteral("not delivered — the engine reports no editable ancestor, so this leaf is inside no "
                           "text field")};
    // What is left are ancestors that exist, are unsupported or timed out. For a native element
    // the unchanged reading then counts against delivery; for the other kinds it proves nothing.
    switch (classes.kind) {
    case DomClasses::Kind::native:
        return {false, QStringLiteral("not delivered")};
    case DomClasses::Kind::unanswered:
        return {std::nullopt, QStringLiteral("unverifiable — the element stopped answering")};
    case DomClasses::Kind::web:
        break;
    }
    return {std::nullopt, QStringLiteral("unverifiable — a page's AX mirror can lag the paste")};
}

PasteDeliveryVerifier::PasteDeliveryVerifier(FocusAccessibility& accessibility, Clock& clock)
    : m_accessibility(accessibility)
    , m_clock(clock)
{
}

std::optional<PasteDeliveryVerifier::FieldState> PasteDeliveryVerifier::read(const AccessibleElement& element)
{
    return read(element, timeout, timeout);
}

std::optional<PasteDeliveryVerifier::FieldState> PasteDeliveryVerifier::read(
    const AccessibleElement& element, double valueTimeout, double selectionTimeout)
{
    FieldState state;
    AccessibilityResult<QString> value = m_accessibility.value(element, valueTimeout);
    // A text over the cap is treated like an unreadable one, which leaves the selection to decide.
    if (value.hasValue() && value.value->size() <= valueLengthCap)
        state.value = std::move(value.value);
    AccessibilityResult<TextRange> selection = m_accessibility.selectedTextRange(element, selectionTimeout);
    if (selection.hasValue())
        state.selection = selection.value;
    // One readable half is enough for a state; compare copes with the missing one.
    if (!state.value && !state.selection)
        return std::nullopt;
    return state;
}

bool PasteDeliveryVerifier::showsBeforeCaret(const AccessibleElement& element, const QString& pasted)
{
    const std::optional<FieldState> state = read(element);
    // The range check matters because left() returns the whole string for a position past its end,
    // and the tail of the field would then be compared instead of the text at the caret.
    if (!state || !state->value || !state->selection || state->selection->location < 0
        || state->selection->location > state->value->size())
        return false;
    // With "say hello" and the caret at 9, a pasted "hello" is compared with the last five units
    // before the caret.
    return Text::equalNfc(state->value->left(state->selection->location).right(pasted.size()), pasted);
}

PasteDeliveryVerifier::DomClasses PasteDeliveryVerifier::domClasses(const AccessibleElement& element, double timeout)
{
    AccessibilityResult<QStringList> classes = m_accessibility.domClassList(element, timeout);
    // Has to be told apart from other errors: those mean the element has no class list and is
    // native, while this one means nothing was learnt.
    if (classes.error == AccessibilityError::cannotComplete)
        return {DomClasses::Kind::unanswered, {}};
    if (!classes.succeeded())
        return {DomClasses::Kind::native, {}};
    return {DomClasses::Kind::web, classes.value.value_or(QStringList())};
}

PasteDeliveryVerifier::EditableAncestor PasteDeliveryVerifier::editableAncestor(const AccessibleElement& element)
{
    const AccessibilityResult<AccessibleElement> ancestor = m_accessibility.editableAncestor(element, timeout);
    switch (ancestor.error) {
    case AccessibilityError::success:
        // A successful answer without a valid element still says that there is no editable
        // ancestor.
        return ancestor.value && ancestor.value->isValid() ? EditableAncestor::yes : EditableAncestor::none;
    case AccessibilityError::noValue:
        return EditableAncestor::none;
    case AccessibilityError::cannotComplete:
        return EditableAncestor::timedOut;
    default:
        return EditableAncestor::unsupported;
    }
}

std::optional<bool> PasteDeliveryVerifier::stillFocused(const AccessibleElement& element)
{
    const AccessibilityResult<AccessibleElement> focused = m_accessibility.systemFocusedElement(timeout);
    if (!focused.hasValue() || !focused.value->isValid())
        return std::nullopt;
    return *focused.value == element;
}

std::optional<PasteDeliveryVerifier::Snapshot> PasteDeliveryVerifier::capture(
    const FocusInspector::Inspection& inspection, const std::optional<AccessibilityBudget>& budget)
{
    if (inspection.isSecureField() || !inspection.focused)
        return std::nullopt;
    // Asks the budget afresh at each call; without a budget the full messaging time-out applies.
    const auto timeLeft = [&budget] { return budget ? budget->timeout(timeout) : timeout; };
    const double valueTimeout = timeLeft();
    const std::optional<FieldState> state = read(*inspection.focused, valueTimeout, timeLeft());
    // Half a reading cut short by the budget would later pass for a change.
    if (!state || (budget && budget->isSpent()))
        return std::nullopt;
    Snapshot snapshot {*inspection.focused, state->value, state->selection, inspection.appName, inspection.bundleID};
    // Text in the field, or a selection other than {0,0} below, shows that it reports real
    // content, so the class lookup is spared.
    if (state->value && !state->value->isEmpty())
        return snapshot;
    if (state->selection && *state->selection != TextRange {0, 0})
        return snapshot;

    // Only a field that looks empty or unreadable, with its selection absent or at {0,0}, gets
    // this far. A proxy input looks just like that before and after a paste, so its unchanged
    // state would be mistaken for a failed delivery.
    const DomClasses classes = domClasses(*inspection.focused, timeLeft());
    if (classes.kind == DomClasses::Kind::web) {
        for (const QString& name : classes.names) {
            if (isProxyInputClass(name)) {
                mlog(QStringLiteral("🔎 verify declined [%1] .%2 is a proxy input — it never holds the paste, so it "
                                    "cannot disprove one")
                         .arg(inspection.appName, name));
                // Without a snapshot, delivered answers that it cannot tell.
                return std::nullopt;
            }
        }
    }
    mlog(QStringLiteral("🔎 inert field [%1|%2] subrole=%3 value=%4 selection=%5 classes=%6")
             .arg(inspection.appName, inspection.bundleID, inspection.subrole.value_or(QStringLiteral("-")),
                 state->valueLabel(), state->selectionLabel(), classes.label()));
    return snapshot;
}

std::optional<bool> PasteDeliveryVerifier::delivered(const std::optional<Snapshot>& snapshot)
{
    if (!snapshot)
        return std::nullopt;
    const FieldState before = snapshot->state();

    // A first look at once and, when the field looks unchanged, a second one a little later.
    std::optional<FieldState> after;
    // Only an unchanged first look leads to the second; a change, a failed read or an undecided
    // comparison returns at once.
    for (int look = 0; look < 2; ++look) {
        // An interrupted wait throws, so a cancelled task does not go on to a verdict from one
        // look.
        if (look > 0 && !CurrentTask::sleep(m_clock, secondLookDelay))
            throw CancelledError();
        after = read(snapshot->focused);
        if (!after)
            return std::nullopt;
        const Comparison comparison = compare(before, *after);
        if (comparison == Comparison::changed)
            return true;
        if (comparison == Comparison::cannotTell)
            return std::nullopt;
    }

    // An absent answer also differs from true, so unknown focus ends here just as moved focus
    // does.
    if (stillFocused(snapshot->focused) != true)
        return std::nullopt;
    const DomClasses classes = domClasses(snapshot->focused, timeout);
    const EditableAncestor ancestor = editableAncestor(snapshot->focused);
    const Judgement judgement = judgeUnchanged(classes, ancestor);
    // The reading in after is that of the second look here, since the loop runs to its end only
    // when both looks were unchanged.
    mlog(QStringLiteral("🔎 unchanged after paste [%1|%2] value=%3→%4 selection=%5→%6 dom=%7 editable-ancestor=%8 → %9")
             .arg(snapshot->app, snapshot->bundleID, before.valueLabel(), after->valueLabel(), before.selectionLabel(),
                 after->selectionLabel(), classes.label(), toString(ancestor), judgement.reason));
    return judgement.verdict;
}
