#include "Platform/Events/EventTapsEvdev.h"

#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"

#include "Fakes/FakeEvdevKeyboards.h"
#include "Fakes/FakeKeyInjector.h"
#include "Fakes/ManualMainQueue.h"

#include <QtTest>

namespace {

constexpr quint16 rightAlt = 100;
constexpr quint16 leftAlt = 56;
constexpr quint16 rightCtrl = 97;
constexpr quint16 letterA = 30;

using Keys = std::vector<EvdevKey>;

} // namespace

Q_DECLARE_METATYPE(Keys)

class TestEventTapsEvdev : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Right Alt held alone is a press and a release, whatever the repeats; the other Alt is not;
    // a letter typed while it is held abandons the hold, and a Ctrl is typed to keep the Alt's
    // release from opening a menu bar.
    void aModifierIsHeld_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QStringList>("fired");
        QTest::addColumn<int>("masks");
        const QStringList both {QStringLiteral("press"), QStringLiteral("release")};
        QTest::newRow("held with repeats")
            << Keys {{rightAlt, 1}, {rightAlt, 2}, {rightAlt, 2}, {rightAlt, 0}} << both << 1;
        QTest::newRow("the left alt") << Keys {{leftAlt, 1}, {leftAlt, 0}} << QStringList() << 0;
        QTest::newRow("held after ctrl") << Keys {{rightCtrl, 1}, {rightAlt, 1}, {rightAlt, 0}, {rightCtrl, 0}} << both
                                         << 0;
        QTest::newRow("a letter between") << Keys {{rightAlt, 1}, {letterA, 1}, {letterA, 0}, {rightAlt, 0}}
                                          << QStringList {QStringLiteral("press")} << 1;
    }
    void aModifierIsHeld()
    {
        QFETCH(Keys, keys);
        QFETCH(QStringList, fired);
        QFETCH(int, masks);
        auto owned = std::make_unique<FakeEvdevKeyboards>();
        FakeEvdevKeyboards& keyboards = *owned;
        FakeKeyInjector masker;
        EventTapsEvdev taps(std::move(owned), &masker);
        QVERIFY(taps.isAvailable());
        ManualMainQueue queue;
        QStringList got;
        HotkeyManager talk(
            taps, queue, Hotkey::modifierOnly(VirtualKey::rightOption, ModifierFlag::option),
            [&] { got << QStringLiteral("press"); }, [&] { got << QStringLiteral("release"); });
        QVERIFY(talk.start());
        for (const EvdevKey& key : keys)
            keyboards.press({key});
        // Every key was taken; its report is posted before the next read.
        keyboards.press({{letterA, 2}});
        queue.runPending();
        QCOMPARE(got, fired);
        QCOMPARE(int(masker.keys.size()), 2 * masks);
    }

    void unreadableKeyboardsNameTheInputGroup()
    {
        auto keyboards = std::make_unique<FakeEvdevKeyboards>();
        keyboards->refusal = QStringLiteral("the keyboards in /dev/input cannot be read (Permission denied)");
        EventTapsEvdev taps(std::move(keyboards));
        QVERIFY(!taps.isAvailable());
        QVERIFY(taps.refusal().contains(QStringLiteral("Permission denied")));
        QVERIFY(taps.refusal().contains(QStringLiteral("input group")));
        QVERIFY(!taps.create({keyEventsMask, std::nullopt, true}, [](const KeyEvent&) {}));
    }

    // A chord cannot be taken from the focused window, so it is not offered.
    void chordsAreNotOffered()
    {
        EventTapsEvdev taps(std::make_unique<FakeEvdevKeyboards>());
        ManualMainQueue queue;
        HotkeyManager notes(
            taps, queue, {2, ModifierFlag::control | ModifierFlag::option, QStringLiteral("D"), false}, [] {}, [] {});
        QVERIFY(!notes.start());
    }
};

QTEST_GUILESS_MAIN(TestEventTapsEvdev)
#include "TestEventTapsEvdev.moc"
