#include "Engine/Insertion/CorrectionProbe.h"

#include "Platform/Accessibility/FocusAccessibility.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"

#include <QStringList>

namespace {

// Whether `haystack` holds `needle` at `at`.
bool holdsAt(const QStringList& haystack, const QStringList& needle, qsizetype at)
{
    if (at < 0 || at + needle.size() > haystack.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (haystack[at + k] != needle[k])
            return false;
    }
    return true;
}

bool isOneOf(CorrectionProbe::Anchor anchor, std::initializer_list<CorrectionProbe::Anchor> anchors)
{
    for (CorrectionProbe::Anchor candidate : anchors) {
        if (candidate == anchor)
            return true;
    }
    return false;
}

QString anchorPart(const CorrectionProbe::Verdict& verdict)
{
    QString part = CorrectionProbe::toString(verdict.anchor);
    if (verdict.offset)
        part += QStringLiteral("@%1").arg(*verdict.offset);
    if (verdict.matches >= 2)
        part += QStringLiteral("/%1?").arg(verdict.matches);
    return part;
}

} // namespace

QString CorrectionProbe::ReadStatus::label() const
{
    switch (kind) {
    case Kind::failed:
        return QStringLiteral("err(%1)").arg(errorName(error));
    case Kind::ok:
        return QStringLiteral("ok");
    case Kind::tooLarge:
        return QStringLiteral("too-large");
    case Kind::unsupported:
        return QStringLiteral("unsupported");
    case Kind::timedOut:
        return QStringLiteral("timed-out");
    case Kind::invalidElement:
        return QStringLiteral("invalid-element");
    case Kind::secure:
        return QStringLiteral("secure-field");
    case Kind::noElement:
        break;
    }
    return QStringLiteral("no-element");
}

QString CorrectionProbe::Read::summary() const
{
    QString text = status.label() + QLatin1Char('(');
    if (units)
        text += QStringLiteral("%1u16,").arg(*units);
    return text + QString::asprintf("%.1f", elapsedMs) + QStringLiteral("ms)");
}

QString CorrectionProbe::toString(Anchor anchor)
{
    switch (anchor) {
    case Anchor::held:
        return QStringLiteral("held");
    case Anchor::found:
        return QStringLiteral("found");
    case Anchor::notFound:
        return QStringLiteral("notFound");
    case Anchor::unchanged:
        return QStringLiteral("unchanged");
    case Anchor::noReadBefore:
        return QStringLiteral("noReadBefore");
    case Anchor::noReadAfter:
        return QStringLiteral("noReadAfter");
    case Anchor::invalid:
        return QStringLiteral("invalid");
    case Anchor::tooLarge:
        return QStringLiteral("tooLarge");
    case Anchor::secure:
        return QStringLiteral("secure");
    case Anchor::noElement:
        break;
    }
    return QStringLiteral("noElement");
}

bool CorrectionProbe::isEnabledIn(const std::optional<QString>& variable)
{
    return variable == QStringLiteral("1");
}

CorrectionProbe::Verdict CorrectionProbe::anchor(const QString& before, const QString& after, const QString& pasted)
{
    const QStringList b = Text::graphemes(before);
    const QStringList a = Text::graphemes(after);
    const QStringList p = Text::graphemes(pasted);
    if (a == b)
        return {Anchor::unchanged, std::nullopt, 0};
    if (p.isEmpty() || a.size() < p.size())
        return {Anchor::notFound, std::nullopt, 0};

    QList<qsizetype> candidates;
    for (qsizetype i = 0; i + p.size() <= a.size(); ++i) {
        if (holdsAt(a, p, i))
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return {Anchor::notFound, std::nullopt, 0};

    // Held: the new text is the old one with the paste put at i, replacing whatever lay there.
    QList<qsizetype> held;
    for (qsizetype i : candidates) {
        const qsizetype tail = a.size() - i - p.size();
        if (b.size() < i + tail)
            continue;
        if (a.mid(0, i) == b.mid(0, i) && a.mid(a.size() - tail) == b.mid(b.size() - tail))
            held.append(i);
    }
    if (!held.isEmpty())
        return {Anchor::held, int(held.first()), int(held.size())};

    QList<qsizetype> fresh;
    for (qsizetype i : candidates) {
        if (!holdsAt(b, p, i))
            fresh.append(i);
    }
    if (!fresh.isEmpty())
        return {Anchor::found, int(fresh.first()), int(fresh.size())};
    return {Anchor::notFound, std::nullopt, 0};
}

CorrectionProbe::Verdict CorrectionProbe::judge(const Read& before, const Read& after, const QString& pasted)
{
    using Kind = ReadStatus::Kind;
    if (before.status.kind == Kind::tooLarge)
        return {Anchor::tooLarge, std::nullopt, 0};
    if (before.status.kind == Kind::secure)
        return {Anchor::secure, std::nullopt, 0};
    if (before.status.kind == Kind::noElement)
        return {Anchor::noElement, std::nullopt, 0};
    if (!before.value)
        return {Anchor::noReadBefore, std::nullopt, 0};
    if (after.status.kind == Kind::tooLarge)
        return {Anchor::tooLarge, std::nullopt, 0};
    if (after.status.kind == Kind::invalidElement)
        return {Anchor::invalid, std::nullopt, 0};
    if (!after.value)
        return {Anchor::noReadAfter, std::nullopt, 0};
    return anchor(*before.value, *after.value, pasted);
}

CorrectionProbe::CorrectionProbe(FocusAccessibility& accessibility, Clock& clock, TaskScope& tasks, bool enabled)
    : m_accessibility(accessibility)
    , m_clock(clock)
    , m_tasks(tasks)
    , m_enabled(enabled)
{
}

CorrectionProbe::Read CorrectionProbe::read(const AccessibleElement& element, double timeout)
{
    using Kind = ReadStatus::Kind;
    const double start = m_clock.uptime();
    Read result;
    const auto finished = [&](Kind kind, AccessibilityError error = AccessibilityError::success) {
        result.status = {kind, error};
        result.elapsedMs = (m_clock.uptime() - start) * 1000.0;
        return result;
    };

    const AccessibilityResult<qint64> count = m_accessibility.numberOfCharacters(element, timeout);
    if (count.hasValue()) {
        result.units = *count.value;
        if (*count.value > sizeCap)
            return finished(Kind::tooLarge);
    } else if (count.error == AccessibilityError::cannotComplete) {
        return finished(Kind::timedOut);
    }

    AccessibilityResult<QString> value = m_accessibility.value(element, timeout);
    switch (value.error) {
    case AccessibilityError::success:
        if (!value.value)
            return finished(Kind::unsupported);
        result.units = value.value->size();
        if (value.value->size() > sizeCap)
            return finished(Kind::tooLarge);
        result.value = std::move(value.value);
        return finished(Kind::ok);
    case AccessibilityError::noValue:
    case AccessibilityError::attributeUnsupported:
        return finished(Kind::unsupported);
    case AccessibilityError::cannotComplete:
        return finished(Kind::timedOut);
    case AccessibilityError::invalidElement:
        return finished(Kind::invalidElement);
    default:
        return finished(Kind::failed, value.error);
    }
}

QString CorrectionProbe::editableAncestor(const AccessibleElement& element)
{
    const AccessibilityResult<AccessibleElement> ancestor = m_accessibility.editableAncestor(element, afterTimeout);
    switch (ancestor.error) {
    case AccessibilityError::success:
        return ancestor.value && ancestor.value->isValid() ? QStringLiteral("yes") : QStringLiteral("null");
    case AccessibilityError::noValue:
        return QStringLiteral("none");
    case AccessibilityError::attributeUnsupported:
        return QStringLiteral("unsupported");
    case AccessibilityError::cannotComplete:
        return QStringLiteral("timed-out");
    default:
        return QStringLiteral("err(%1)").arg(errorName(ancestor.error));
    }
}

std::optional<CorrectionProbe::Snapshot> CorrectionProbe::begin(const FocusInspector::Inspection& inspection)
{
    if (!m_enabled)
        return std::nullopt;
    Snapshot snapshot;
    if (inspection.isSecureField()) {
        snapshot.before.status = {ReadStatus::Kind::secure, AccessibilityError::success};
    } else if (inspection.focused) {
        snapshot.before = read(*inspection.focused, beforeTimeout);
        snapshot.element = inspection.focused;
    } else {
        snapshot.before.status = {ReadStatus::Kind::noElement, AccessibilityError::success};
    }
    snapshot.app = inspection.appName;
    snapshot.bundleID = inspection.bundleID;
    snapshot.target = FocusInspector::targetName(inspection.target);
    snapshot.subrole = inspection.subrole.value_or(QStringLiteral("-"));
    return snapshot;
}

void CorrectionProbe::finish(std::optional<Snapshot> snapshot, const QString& pasted)
{
    if (!snapshot)
        return;
    Task<void>::start(m_tasks, [this, snapshot = std::move(*snapshot), pasted] { runFinish(snapshot, pasted); });
}

void CorrectionProbe::runFinish(const Snapshot& snapshot, const QString& pasted)
{
    if (!CurrentTask::sleep(m_clock, firstLookDelay))
        return;
    const auto afterRead = [&] {
        if (snapshot.element)
            return read(*snapshot.element, afterTimeout);
        Read blank;
        blank.status = snapshot.before.status;
        return blank;
    };

    Read after = afterRead();
    Verdict verdict = judge(snapshot.before, after, pasted);
    QString retryNote;
    if (snapshot.element
        && isOneOf(verdict.anchor, {Anchor::unchanged, Anchor::notFound, Anchor::found, Anchor::noReadAfter})) {
        if (!CurrentTask::sleep(m_clock, retryDelay))
            return;
        Read again = afterRead();
        const Verdict second = judge(snapshot.before, again, pasted);
        if (second.anchor != verdict.anchor) {
            retryNote = QStringLiteral(" (was %1 before retry)").arg(toString(verdict.anchor));
            after = std::move(again);
            verdict = second;
        }
    }

    const QString ancestor = snapshot.element ? editableAncestor(*snapshot.element) : QStringLiteral("-");
    mlog(QStringLiteral("🔬 probe [%1|%2] target=%3 subrole=%4 before=%5 after=%6 anchor=%7 editable-ancestor=%8 "
                        "pasted=%9ch")
             .arg(snapshot.app, snapshot.bundleID, snapshot.target, snapshot.subrole, snapshot.before.summary(),
                 after.summary(), anchorPart(verdict), ancestor, QString::number(Text::graphemeCount(pasted)))
        + retryNote);
}
