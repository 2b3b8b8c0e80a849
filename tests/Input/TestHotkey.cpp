/*
 * Checks the Hotkey value type and the TalkMode names: defaults per slot, loading and saving as
 * JSON, the flag masks used for matching, and the texts shown for a shortcut. Most tests are
 * tables, where a _data() function lists rows and the function of the same name runs once per row.
 * Storage goes through a UserDefaults on a file in a temporary folder that init() renews, so no
 * row sees what another one saved.
 */
#include "Input/Hotkey.h"
#include "Input/ModifierFlags.h"
#include "Input/TalkMode.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Generic modifier bits, the same for the left and the right key. Which side is down is told by
// separate low bits, such as rightAltSide below.
constexpr quint64 shift = ModifierFlag::shift;
constexpr quint64 control = ModifierFlag::control;
constexpr quint64 option = ModifierFlag::option;
constexpr quint64 command = ModifierFlag::command;
constexpr quint64 fn = ModifierFlag::function;
// Bits the keyboard adds that no shortcut names: caps lock, numeric pad, help, and the
// side-specific bit of Right Alt.
constexpr quint64 capsLock = 0x10000;
constexpr quint64 numericPad = 0x200000;
constexpr quint64 help = 0x400000;
constexpr quint64 rightAltSide = 0x40;

// The last member is isModifierOnly, so this builds a key with modifiers, not a lone modifier such
// as Right Alt.
Hotkey combination(qint64 keyCode, quint64 flags, const QString& label)
{
    return {keyCode, flags, label, false};
}

} // namespace

// QFETCH and addColumn pass values through QVariant, which needs these types declared to the
// meta-type system.
Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(Hotkey::Slot)

class TestHotkey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The folder has to be made
    // first, since the path of the defaults file is taken from it.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("defaults.json")));
    }

    void slotsAndDefaults()
    {
        QCOMPARE(Hotkey::allSlots(), (QList {Hotkey::Slot::talk, Hotkey::Slot::captureNotes, Hotkey::Slot::pasteLast}));
        // The remaining slots keep the order of allSlots().
        QCOMPARE(Hotkey::others(Hotkey::Slot::talk), (QList {Hotkey::Slot::captureNotes, Hotkey::Slot::pasteLast}));
        QCOMPARE(Hotkey::others(Hotkey::Slot::captureNotes), (QList {Hotkey::Slot::talk, Hotkey::Slot::pasteLast}));
        QCOMPARE(Hotkey::others(Hotkey::Slot::pasteLast), (QList {Hotkey::Slot::talk, Hotkey::Slot::captureNotes}));

        QCOMPARE(Hotkey::defaultFor(Hotkey::Slot::talk), (Hotkey {61, option, QStringLiteral("Right Alt"), true}));
        QCOMPARE(
            Hotkey::defaultFor(Hotkey::Slot::captureNotes), (Hotkey {58, option, QStringLiteral("Left Alt"), true}));
        // 0xC0000 is control (0x40000) plus option (0x80000), written as a number to pin the
        // stored value as well as the names.
        QCOMPARE(Hotkey::defaultFor(Hotkey::Slot::pasteLast), combination(9, 0xC0000, QStringLiteral("V")));
        // These keys are spelled out because shortcuts already saved are found under them: a
        // changed key would make load() fall back to the default.
        QCOMPARE(Hotkey::defaultsKey(Hotkey::Slot::talk), QStringLiteral("mirvane.hotkey.v2"));
        QCOMPARE(Hotkey::defaultsKey(Hotkey::Slot::captureNotes), QStringLiteral("mirvane.hotkey.bubble.v1"));
        QCOMPARE(Hotkey::defaultsKey(Hotkey::Slot::pasteLast), QStringLiteral("mirvane.hotkey.pasteLast.v1"));

        const Hotkey talk = Hotkey::defaultFor(Hotkey::Slot::talk);
        // Equality covers the label too, so the same key and flags under another name count as a
        // different shortcut.
        Hotkey relabelled = talk;
        relabelled.keyLabel = QStringLiteral("Right Option");
        QVERIFY(!(relabelled == talk));
    }

    void loadingAStoredValue_data()
    {
        QTest::addColumn<Hotkey::Slot>("slot");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Hotkey>("expected");
        const Hotkey talk = Hotkey::defaultFor(Hotkey::Slot::talk);
        const Hotkey paste = Hotkey::defaultFor(Hotkey::Slot::pasteLast);
        const Hotkey f5 = combination(96, fn | command, QStringLiteral("F5"));
        // 9437184 is 0x900000, which is fn (0x800000) plus command (0x100000).
        QTest::newRow("valid combination")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":9437184,"keyLabel":"F5","isModifierOnly":false})") << f5;
        QTest::newRow("unknown key ignored")
            << Hotkey::Slot::pasteLast
            << QByteArray(R"({"keyCode":8,"modifierFlagsRaw":786432,"keyLabel":"C","isModifierOnly":false,"x":1})")
            << combination(8, control | option, QStringLiteral("C"));
        // A JSON string that holds JSON text is still a string, not an object, so the default is
        // used.
        QTest::newRow("text, not data") << Hotkey::Slot::talk << QByteArray("\"{\\\"keyCode\\\":96}\"") << talk;
        QTest::newRow("array") << Hotkey::Slot::talk << QByteArray("[61]") << talk;
        // From here on one field is absent or of the wrong type per row. The value is then
        // rejected as a whole: the good fields are not kept, and the slot's own default is
        // returned.
        QTest::newRow("no label") << Hotkey::Slot::talk
                                  << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":0,"isModifierOnly":false})")
                                  << talk;
        QTest::newRow("no modifier-only flag")
            << Hotkey::Slot::pasteLast << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":0,"keyLabel":"F5"})") << paste;
        QTest::newRow("key code as text")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":"96","modifierFlagsRaw":0,"keyLabel":"F5","isModifierOnly":false})") << talk;
        // The key code must be a whole number; 96.5 is not cut down to 96.
        QTest::newRow("fractional key code")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":96.5,"modifierFlagsRaw":0,"keyLabel":"F5","isModifierOnly":false})") << talk;
        // Converted to an unsigned type, -1 would become a value with all its bits set, so it has
        // to be refused before that.
        QTest::newRow("negative flags")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":-1,"keyLabel":"F5","isModifierOnly":false})") << talk;
        // A number is not read as a boolean, even though 0 could pass for false.
        QTest::newRow("flag as number")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":0,"keyLabel":"F5","isModifierOnly":0})") << talk;
        QTest::newRow("label null")
            << Hotkey::Slot::talk
            << QByteArray(R"({"keyCode":96,"modifierFlagsRaw":0,"keyLabel":null,"isModifierOnly":false})") << talk;
    }

    void loadingAStoredValue()
    {
        QFETCH(Hotkey::Slot, slot);
        QFETCH(QByteArray, stored);
        QFETCH(Hotkey, expected);
        // QJsonDocument parses an array or an object at the top level, so the value is wrapped in
        // an array; that lets the row with a bare string through.
        const QJsonValue value = QJsonDocument::fromJson("[" + stored + "]").array().at(0);
        // A row with broken JSON gives undefined here. Without this check it would load as the
        // default and could pass for the wrong reason.
        QVERIFY(!value.isUndefined());
        m_defaults->setJson(Hotkey::defaultsKey(slot), value);
        QCOMPARE(Hotkey::load(slot, *m_defaults), expected);
        // Loading never repairs what is stored.
        QCOMPARE(m_defaults->json(Hotkey::defaultsKey(slot)).value, value);
    }

    void savedShortcutsLoadPerSlot()
    {
        // Nothing is stored yet, so each slot gives its default.
        for (Hotkey::Slot slot : Hotkey::allSlots())
            QCOMPARE(Hotkey::load(slot, *m_defaults), Hotkey::defaultFor(slot));
        const Hotkey recorded = combination(126, control | shift, QStringLiteral("↑"));
        recorded.save(Hotkey::Slot::captureNotes, *m_defaults);
        // 393216 is 0x60000, control (0x40000) plus shift (0x20000). The literal pins the stored
        // format, field names included.
        QCOMPARE(m_defaults->json(QStringLiteral("mirvane.hotkey.bubble.v1")).value.toObject(),
            QJsonDocument::fromJson(R"({"keyCode":126,"modifierFlagsRaw":393216,"keyLabel":"↑",
                     "isModifierOnly":false})")
                .object());

        // A second object on the same path shows that the shortcut can be read back without the
        // one that saved it, and that the talk slot was left alone.
        UserDefaults reopened(m_defaults->path());
        QCOMPARE(Hotkey::load(Hotkey::Slot::captureNotes, reopened), recorded);
        QCOMPARE(Hotkey::load(Hotkey::Slot::talk, reopened), Hotkey::defaultFor(Hotkey::Slot::talk));
    }

    // The event layer matches a combination when the significant bits of the event's flags
    // equal those of the shortcut.
    void significantMaskComparison_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<quint64>("eventFlags");
        QTest::addColumn<bool>("matches");
        const Hotkey up = combination(126, control | shift, QStringLiteral("↑"));
        const Hotkey home = combination(115, command, QStringLiteral("Home"));
        const Hotkey f5 = combination(96, fn | command, QStringLiteral("F5"));
        const Hotkey v = Hotkey::defaultFor(Hotkey::Slot::pasteLast);
        QTest::newRow("arrow, keyboard adds fn") << up << (control | shift | fn) << true;
        QTest::newRow("arrow without fn") << up << (control | shift) << true;
        QTest::newRow("arrow, missing shift") << up << (control | fn) << false;
        // The mask is applied to the recorded flags as well, so an fn stored with Home does not
        // have to be in the event.
        QTest::newRow("home recorded with fn ignores it")
            << combination(115, command | fn, QStringLiteral("Home")) << command << true;
        QTest::newRow("home") << home << (command | fn) << true;
        // F5 is not among the keys that ignore fn: recorded with it, the shortcut does not match
        // without it.
        QTest::newRow("F5 needs fn") << f5 << command << false;
        QTest::newRow("F5 with fn") << f5 << (command | fn) << true;
        // For a letter fn is significant, so an extra fn makes it another combination.
        QTest::newRow("V with stray fn") << v << (control | option | fn) << false;
        QTest::newRow("V with caps lock, pad, help, side bit")
            << v << (control | option | capsLock | numericPad | help | rightAltSide) << true;
        QTest::newRow("V with extra super") << v << (control | option | command) << false;
    }

    void significantMaskComparison()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(quint64, eventFlags);
        QFETCH(bool, matches);
        // Both sides go through the mask of the shortcut's key. For the up arrow with fn added,
        // 0x860000 & 0x1E0000 gives 0x60000, which equals control plus shift.
        const quint64 mask = Hotkey::significantMask(hotkey.keyCode);
        QCOMPARE((eventFlags & mask) == (hotkey.modifierFlagsRaw & mask), matches);
    }

    void masksByKeyCode()
    {
        // Keys such as the arrows and Home, where the keyboard may add fn by itself. Their mask
        // has shift, control, option and command but not fn.
        for (qint64 code : {123, 124, 125, 126, 115, 119, 116, 121, 117, 114})
            QCOMPARE(Hotkey::significantMask(code), quint64(0x1E0000));
        // Other keys get the same mask plus fn (0x800000), function keys and lone modifiers
        // included.
        for (qint64 code : {0, 9, 36, 96, 122, 61, 118})
            QCOMPARE(Hotkey::significantMask(code), quint64(0x9E0000));

        // One bit per physical modifier key, by key code. They do not follow a regular pattern, as
        // 62 (Right Ctrl) with 0x2000 shows, so they can't be computed from the code.
        const QList<QPair<qint64, quint64>> sides {
            {54, 0x10}, {55, 0x08}, {56, 0x02}, {58, 0x20}, {59, 0x01}, {60, 0x04}, {61, 0x40}, {62, 0x2000}};
        for (const auto& [code, bit] : sides)
            QCOMPARE(Hotkey::deviceFlag(code), std::optional(bit));
        // Caps lock, fn and ordinary keys have no side bit. The result is empty for them, so a
        // caller must check before dereferencing it.
        for (qint64 code : {57, 63, 9, 53})
            QCOMPARE(Hotkey::deviceFlag(code), std::nullopt);
    }

    void recordingHelpers()
    {
        // Just the five modifier bits survive: 0x20000, 0x40000, 0x80000, 0x100000 and 0x800000
        // add up to 0x9E0000.
        QCOMPARE(Hotkey::cgFlags(0xFFFFFFFF), quint64(0x9E0000));
        QCOMPARE(Hotkey::cgFlags(capsLock | numericPad | control | rightAltSide), control);

        const QList<QPair<qint64, quint64>> generic {{54, command}, {55, command}, {56, shift}, {60, shift},
            {58, option}, {61, option}, {59, control}, {62, control}, {63, fn}};
        for (const auto& [code, bit] : generic) {
            // The key's own bit decides: it counts as down with that bit and unrelated ones set,
            // and as up when the other modifiers are set without it.
            QVERIFY(Hotkey::isModifierDown(code, bit | capsLock));
            QVERIFY(!Hotkey::isModifierDown(code, ModifierFlag::all & ~bit));
        }
        // Caps lock is not treated as a holdable modifier, even with its bit set.
        QVERIFY(!Hotkey::isModifierDown(57, ModifierFlag::all | capsLock));
        QVERIFY(!Hotkey::isModifierDown(9, ModifierFlag::all));

        QCOMPARE(Hotkey::modifierOnly(61, option), Hotkey::defaultFor(Hotkey::Slot::talk));
        QCOMPARE(Hotkey::modifierOnly(54, command).keyLabel, QStringLiteral("Right Super"));
        QCOMPARE(Hotkey::modifierOnly(56, shift).keyLabel, QStringLiteral("Left ⇧"));
        QCOMPARE(Hotkey::modifierOnly(62, control).keyLabel, QStringLiteral("Right Ctrl"));
        QCOMPARE(Hotkey::modifierOnly(63, fn).keyLabel, QStringLiteral("Fn"));
        // A key code without a known modifier name gets the general label, while its code and
        // flags are kept as given.
        QCOMPARE(Hotkey::modifierOnly(57, capsLock), (Hotkey {57, capsLock, QStringLiteral("Modifier"), true}));
    }

    void labels_data()
    {
        QTest::addColumn<qint64>("keyCode");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("label");
        // The characters of Return, Space and Backspace can't be read on screen, so the name comes
        // from the key code.
        QTest::newRow("return") << qint64(36) << QStringLiteral("\r") << QStringLiteral("Return");
        QTest::newRow("space") << qint64(49) << QStringLiteral(" ") << QStringLiteral("Space");
        QTest::newRow("backspace") << qint64(51) << QStringLiteral("\b") << QStringLiteral("Backspace");
        // Function keys bring no characters, and their codes are not in sequence (F1 is 122, F5 is
        // 96), so they need names by code.
        QTest::newRow("F1") << qint64(122) << QString() << QStringLiteral("F1");
        QTest::newRow("F5") << qint64(96) << QString() << QStringLiteral("F5");
        QTest::newRow("F12") << qint64(111) << QString() << QStringLiteral("F12");
        QTest::newRow("up arrow") << qint64(126) << QString() << QStringLiteral("↑");
        QTest::newRow("letter") << qint64(9) << QStringLiteral("v") << QStringLiteral("V");
        // Upper-casing can lengthen the text, so a label for one key may have two characters.
        QTest::newRow("sharp s") << qint64(27) << QStringLiteral("ß") << QStringLiteral("SS");
        // With neither a name nor characters, the key code itself is shown.
        QTest::newRow("no characters") << qint64(105) << QString() << QStringLiteral("Key 105");
    }

    void labels()
    {
        QFETCH(qint64, keyCode);
        QFETCH(QString, characters);
        QFETCH(QString, label);
        QCOMPARE(Hotkey::label(keyCode, characters), label);
    }

    // An empty menu column means that the shortcut has no menu equivalent; displayForms() then
    // expects an empty optional.
    void displayForms_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Right Alt alone") << Hotkey::defaultFor(Hotkey::Slot::talk) << QStringLiteral("Right Alt")
                                         << QStringLiteral("Right Alt") << QString();
        // The stored label is "Left ⇧", yet the texts differ from it: for a known modifier they
        // are made from the key code, not from the label.
        QTest::newRow("Left Shift alone") << Hotkey::modifierOnly(56, shift) << QStringLiteral("⇧ Left Shift")
                                          << QStringLiteral("Left Shift") << QString();
        QTest::newRow("Right Super alone") << Hotkey::modifierOnly(54, command) << QStringLiteral("Right Super")
                                           << QStringLiteral("Right Super") << QString();
        QTest::newRow("unknown modifier uses its label")
            << (Hotkey {57, capsLock, QStringLiteral("Caps"), true}) << QStringLiteral("Caps") << QStringLiteral("Caps")
            << QString();
        QTest::newRow("Ctrl+Alt+V") << Hotkey::defaultFor(Hotkey::Slot::pasteLast) << QStringLiteral("Ctrl + Alt + V")
                                    << QStringLiteral("Ctrl plus Alt plus V") << QStringLiteral("Ctrl+Alt+V");
        // The order is fixed as fn, Ctrl, Alt, Shift, Super, whatever order the flags were
        // combined in. With fn significant there is no menu equivalent.
        QTest::newRow("every modifier in order")
            << combination(0, ModifierFlag::all, QStringLiteral("A"))
            << QStringLiteral("fn + Ctrl + Alt + ⇧ Shift + Super + A")
            << QStringLiteral("fn plus Ctrl plus Alt plus Shift plus Super plus A") << QString();
        QTest::newRow("F5 with fn") << combination(96, fn | command, QStringLiteral("F5"))
                                    << QStringLiteral("fn + Super + F5") << QStringLiteral("fn plus Super plus F5")
                                    << QString();
        // Even without fn there is no menu equivalent here: the label is longer than one character
        // and F5 is not one of the named keys that get one.
        QTest::newRow("F5 label has two characters")
            << combination(96, command, QStringLiteral("F5")) << QStringLiteral("Super + F5")
            << QStringLiteral("Super plus F5") << QString();
        // The arrow's mask drops fn, so it appears in none of the texts and does not prevent a
        // menu equivalent.
        QTest::newRow("arrow recorded with fn")
            << combination(126, fn | shift, QStringLiteral("↑")) << QStringLiteral("⇧ Shift + ↑ Up Arrow")
            << QStringLiteral("Shift plus Up Arrow") << QStringLiteral("Shift+Up");
        QTest::newRow("return") << combination(36, control, QStringLiteral("Return"))
                                << QStringLiteral("Ctrl + ↩ Return") << QStringLiteral("Ctrl plus Return")
                                << QStringLiteral("Ctrl+Return");
        QTest::newRow("space") << combination(49, option, QStringLiteral("Space")) << QStringLiteral("Alt + Space")
                               << QStringLiteral("Alt plus Space") << QStringLiteral("Alt+Space");
        // Qt's portable text calls the Super key Meta.
        QTest::newRow("backspace") << combination(51, command, QStringLiteral("Backspace"))
                                   << QStringLiteral("Super + ⌫ Backspace") << QStringLiteral("Super plus Backspace")
                                   << QStringLiteral("Meta+Backspace");
        QTest::newRow("caps lock bit never shown")
            << combination(9, control | capsLock, QStringLiteral("V")) << QStringLiteral("Ctrl + V")
            << QStringLiteral("Ctrl plus V") << QStringLiteral("Ctrl+V");
    }

    void displayForms()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(QString, display);
        QFETCH(QString, accessible);
        QFETCH(QString, menu);
        QCOMPARE(hotkey.displayString(), display);
        QCOMPARE(hotkey.accessibleDisplayString(), accessible);
        // Presence is compared first, so the text is read just when there is an equivalent.
        // PortableText keeps the result independent of platform and language.
        const auto equivalent = hotkey.menuKeyEquivalent();
        QCOMPARE(equivalent.has_value(), !menu.isEmpty());
        if (equivalent)
            QCOMPARE(equivalent->toString(QKeySequence::PortableText), menu);
    }

    void keyCapsCarrySymbols()
    {
        // One cap per key, modifiers first and in display order, so Alt precedes Shift here. The
        // symbol is optional, and Alt has none.
        const QList<Hotkey::DisplayKey> caps = combination(76, shift | option, QStringLiteral("Enter")).displayKeys();
        QCOMPARE(caps,
            (QList<Hotkey::DisplayKey> {{std::nullopt, QStringLiteral("Alt")},
                {QStringLiteral("⇧"), QStringLiteral("Shift")}, {QStringLiteral("⌤"), QStringLiteral("Enter")}}));
    }

    void talkModes()
    {
        QCOMPARE(toString(TalkMode::hold), QStringLiteral("hold"));
        QCOMPARE(toString(TalkMode::toggle), QStringLiteral("toggle"));
        QCOMPARE(talkModeFromString(QStringLiteral("toggle")), std::optional(TalkMode::toggle));
        QCOMPARE(talkModeFromString(QStringLiteral("hold")), std::optional(TalkMode::hold));
        // Names are matched with case; an unknown one gives an empty result instead of a default
        // mode.
        QCOMPARE(talkModeFromString(QStringLiteral("Toggle")), std::nullopt);
    }

private:
    // Declared before m_defaults so that, on destruction, the defaults object goes before the
    // folder that holds its file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_GUILESS_MAIN(TestHotkey)
#include "TestHotkey.moc"
