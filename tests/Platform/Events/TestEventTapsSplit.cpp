#include "Platform/Events/EventTapsSplit.h"

#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/KeyTable.h"

#include "Fakes/FakeEventTaps.h"
#include "Fakes/ManualMainQueue.h"

#include <QtTest>

#include <algorithm>

namespace {

// The backend's live taps.
int liveTaps(const FakeEventTaps& taps)
{
    return int(std::count_if(taps.taps().begin(), taps.taps().end(), [](const auto& tap) { return !tap->removed; }));
}

} // namespace

// A modifier held alone is read where the true hold is seen, a chord goes where it is taken
// away from other windows, and a shortcut that changes kind moves across.
class TestEventTapsSplit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachShortcutGoesToItsBackend()
    {
        auto modifiersOwned = std::make_unique<FakeEventTaps>();
        auto chordsOwned = std::make_unique<FakeEventTaps>();
        FakeEventTaps& modifiers = *modifiersOwned;
        FakeEventTaps& chords = *chordsOwned;
        EventTapsSplit split(std::move(modifiersOwned), std::move(chordsOwned));
        ManualMainQueue queue;
        QStringList fired;
        const auto manager = [&](const Hotkey& hotkey, const QString& name) {
            return std::make_unique<HotkeyManager>(
                split, queue, hotkey, [&fired, name] { fired << name + QStringLiteral(" press"); },
                [&fired, name] { fired << name + QStringLiteral(" release"); });
        };
        const Hotkey rightAlt = Hotkey::modifierOnly(VirtualKey::rightOption, ModifierFlag::option);
        const Hotkey controlAltV {9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false};
        auto talk = manager(rightAlt, QStringLiteral("talk"));
        auto paste = manager(controlAltV, QStringLiteral("paste"));
        // Each backend numbers its taps from 1: the split's ids stay apart, so both are proven.
        QVERIFY(talk->start());
        QVERIFY(paste->start());
        QCOMPARE(liveTaps(modifiers), 1);
        QCOMPARE(liveTaps(chords), 1);
        QCOMPARE(split.ownTaps().size(), size_t(2));

        modifiers.flags(VirtualKey::rightOption, ModifierFlag::option | 0x40);
        modifiers.flags(VirtualKey::rightOption, 0);
        chords.down(9, ModifierFlag::control | ModifierFlag::option);
        chords.up(9, ModifierFlag::control | ModifierFlag::option);
        queue.runPending();
        QCOMPARE(fired,
            (QStringList {QStringLiteral("talk press"), QStringLiteral("talk release"), QStringLiteral("paste press"),
                QStringLiteral("paste release")}));

        // Talk becomes a chord: its tap leaves the keyboard devices for the portal, and back.
        fired.clear();
        const Hotkey controlAltT {17, ModifierFlag::control | ModifierFlag::option, QStringLiteral("T"), false};
        talk->setHotkey(controlAltT);
        QCOMPARE(liveTaps(modifiers), 0);
        QCOMPARE(liveTaps(chords), 2);
        QVERIFY(talk->isActive());
        chords.down(17, ModifierFlag::control | ModifierFlag::option);
        chords.up(17, ModifierFlag::control | ModifierFlag::option);
        queue.runPending();
        QCOMPARE(fired, (QStringList {QStringLiteral("talk press"), QStringLiteral("talk release")}));
        talk->setHotkey(rightAlt);
        QCOMPARE(liveTaps(modifiers), 1);
        QCOMPARE(liveTaps(chords), 1);
    }
};

QTEST_GUILESS_MAIN(TestEventTapsSplit)
#include "TestEventTapsSplit.moc"
