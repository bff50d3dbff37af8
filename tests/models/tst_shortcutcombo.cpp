/*
 * Checks a keyboard shortcut as it passes through its forms: decoded from JSON and encoded back,
 * compared, built from a key event, and shown with Linux key names. Most tests come in pairs: Qt
 * Test fills a table from the slot ending in _data, then runs the slot of the same name once per
 * row, and QFETCH picks the columns by name. The tests share no fields, so they can run in any
 * order or alone. Key codes and modifier bits are mostly written as plain numbers, so a changed
 * constant in the model shows up here as a failure.
 */
#include "Models/KeyboardShortcutCombo.h"

#include <QtTest>

class TestShortcutCombo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decoding_data();
    void decoding();
    void roundTripKeepsEveryBit();
    void defaults();
    void equalityComparesDisplayKeys();
    void modifierOnly_data();
    void modifierOnly();
    void modifierFlags();
    void displayKeysFromEvent_data();
    void displayKeysFromEvent();
    void shownKeysOnLinux_data();
    void shownKeysOnLinux();
};

// Rows that must be refused still fill the last two columns with 0, because a row needs a value
// for each column. Those zeros are not compared: decoding() looks at the fields only when a combo
// came back.
void TestShortcutCombo::decoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<qulonglong>("modifiers");
    // JSON has no hexadecimal numbers, so the modifiers stand in decimal: 1048576 is 0x100000.
    QTest::newRow("valid") << QByteArray(R"({"keyCode":116,"modifiers":1048576,"displayKeys":["⌘","PageUp"]})")
                           << true << 116 << qulonglong(0x100000);
    QTest::newRow("extra members ignored")
        << QByteArray(R"({"keyCode":5,"modifiers":0,"displayKeys":[],"colour":"red"})") << true << 5 << qulonglong(0);
    // Members are found by name, not by position. 131072 is 0x20000.
    QTest::newRow("member order free") << QByteArray(R"({"displayKeys":["G"],"modifiers":131072,"keyCode":5})")
                                       << true << 5 << qulonglong(0x20000);
    // The key code is 16 bits wide, so 65535 is the last value that fits; the next row lies above
    // it.
    QTest::newRow("largest key code") << QByteArray(R"({"keyCode":65535,"modifiers":0,"displayKeys":[]})") << true
                                      << 65535 << qulonglong(0);
    // Narrowed to 16 bits without a range check, 70000 would turn into 4464 (70000 - 65536) and
    // pass for another key.
    QTest::newRow("key code too large") << QByteArray(R"({"keyCode":70000,"modifiers":0,"displayKeys":[]})")
                                        << false << 0 << qulonglong(0);
    // Narrowed to 16 bits, -1 would become 65535, which the row for the largest key code accepts.
    QTest::newRow("negative key code") << QByteArray(R"({"keyCode":-1,"modifiers":0,"displayKeys":[]})") << false
                                       << 0 << qulonglong(0);
    // A fraction is refused rather than cut down to key code 5.
    QTest::newRow("fractional key code") << QByteArray(R"({"keyCode":5.5,"modifiers":0,"displayKeys":[]})")
                                         << false << 0 << qulonglong(0);
    // Converted to an unsigned 64-bit number, -8 would set nearly every modifier bit.
    QTest::newRow("negative modifiers") << QByteArray(R"({"keyCode":5,"modifiers":-8,"displayKeys":[]})") << false
                                        << 0 << qulonglong(0);
    QTest::newRow("no displayKeys") << QByteArray(R"({"keyCode":5,"modifiers":0})") << false << 0 << qulonglong(0);
    // Digits inside a string are not converted: the JSON type has to match as well.
    QTest::newRow("key code as text") << QByteArray(R"({"keyCode":"5","modifiers":0,"displayKeys":[]})") << false
                                      << 0 << qulonglong(0);
    // One wrong element refuses the whole combo; it is not dropped from the list.
    QTest::newRow("display key not text") << QByteArray(R"({"keyCode":5,"modifiers":0,"displayKeys":[1]})")
                                          << false << 0 << qulonglong(0);
    // The right values in the right order are not enough without the member names.
    QTest::newRow("not an object") << QByteArray(R"([5,0,[]])") << false << 0 << qulonglong(0);
    QTest::newRow("garbage") << QByteArray("not json at all") << false << 0 << qulonglong(0);
    QTest::newRow("empty") << QByteArray() << false << 0 << qulonglong(0);
}

// A failed QCOMPARE returns from the slot, so the fields are reached only when the outcome
// matched. The check of combo is still needed for the refused rows, where the optional is empty
// and must not be dereferenced.
void TestShortcutCombo::decoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QFETCH(int, keyCode);
    QFETCH(qulonglong, modifiers);
    const auto combo = KeyboardShortcutCombo::fromJson(json);
    QCOMPARE(combo.has_value(), decodes);
    if (combo) {
        QCOMPARE(int(combo->keyCode), keyCode);
        QCOMPARE(qulonglong(combo->modifiers), modifiers);
    }
}

void TestShortcutCombo::roundTripKeepsEveryBit()
{
    // Caps lock (0x10000) and function bits survive encoding and decoding;
    // only the settings readers mask them away.
    const KeyboardShortcutCombo combo{63, 0x800000 | 0x10000 | ModifierFlag::command, {"Fn", "\u00e9"}};
    const auto decoded = KeyboardShortcutCombo::fromJson(combo.toJson());
    // Has to come before the dereference below: on an empty optional QVERIFY leaves the test.
    QVERIFY(decoded);
    QCOMPARE(*decoded, combo);
    // Of the three parts put in, masked() drops 0x800000 and 0x10000 and leaves command alone.
    QCOMPARE(decoded->masked().modifiers, ModifierFlag::command);
    // Labels are stored as readable text in the JSON, not as codes.
    QVERIFY(combo.toJson().contains("\"Fn\""));
}

// Pins the built-in shortcuts down to the order of their labels, which matters because equality
// compares the labels too.
void TestShortcutCombo::defaults()
{
    const auto &ptt = KeyboardShortcutCombo::defaultCombo();
    QCOMPARE(ptt.keyCode, quint16(116));
    QCOMPARE(ptt.modifiers, quint64(0x100000));
    QCOMPARE(ptt.displayKeys, QStringList({"\u2318", "PageUp"}));
    const auto &mode = KeyboardShortcutCombo::modeSwitchDefault();
    QCOMPARE(mode.keyCode, quint16(5));
    // 0x120000 is 0x100000 (command) plus 0x20000 (shift).
    QCOMPARE(mode.modifiers, quint64(0x120000));
    QCOMPARE(mode.displayKeys, QStringList({"\u2318", "\u21E7", "G"}));
    const auto &paste = KeyboardShortcutCombo::rePasteDefault();
    QCOMPARE(paste.keyCode, quint16(9));
    // Not the terminals' paste key (Ctrl+Shift+V): Super+Shift+V on Linux.
    QCOMPARE(paste.modifiers, quint64(0x120000));
    QCOMPARE(paste.displayKeys, QStringList({"\u2318", "\u21E7", "V"}));
}

// Two combos with the same key code and modifiers are still unequal when their labels differ in
// order. Code that asks whether a recorded shortcut is the same key press as a default can't rely
// on == alone.
void TestShortcutCombo::equalityComparesDisplayKeys()
{
    // Built from an event, command-shift-G lists shift first; the default lists command first.
    const QStringList built = KeyboardShortcutCombo::buildDisplayKeys({5, 0x120000, "g"});
    // The letter arrives as "g" and is stored in upper case.
    QCOMPARE(built, QStringList({"\u21E7", "\u2318", "G"}));
    const KeyboardShortcutCombo fromEvent{5, 0x120000, built};
    QVERIFY(!(fromEvent == KeyboardShortcutCombo::modeSwitchDefault()));
}

// A combo counts as modifier-only when its key code belongs to a modifier key and no modifier bit
// is set. Both halves are covered: 63 with 0x20000 fails on the bits, 5 with no bits fails on the
// key.
void TestShortcutCombo::modifierOnly_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<qulonglong>("modifiers");
    QTest::addColumn<bool>("isModifierOnly");
    QTest::newRow("right option alone") << 61 << qulonglong(0) << true;
    QTest::newRow("fn alone") << 63 << qulonglong(0) << true;
    QTest::newRow("fn with a modifier bit") << 63 << qulonglong(0x20000) << false;
    QTest::newRow("caps lock is no modifier key") << 57 << qulonglong(0) << false;
    QTest::newRow("a letter alone") << 5 << qulonglong(0) << false;
}

void TestShortcutCombo::modifierOnly()
{
    QFETCH(int, keyCode);
    QFETCH(qulonglong, modifiers);
    QFETCH(bool, isModifierOnly);
    // Brace initialisation doesn't allow an int to be narrowed to 16 bits silently, hence the
    // cast.
    const KeyboardShortcutCombo combo{quint16(keyCode), modifiers, {}};
    QCOMPARE(combo.isModifierOnly(), isModifierOnly);
}

// Left and right keys share one flag, as 54 and 55 do for command. Caps lock (57) and ordinary
// keys such as 116 give a result that tests false, which agrees with the caps lock row in
// modifierOnly_data().
void TestShortcutCombo::modifierFlags()
{
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(54), ModifierFlag::command);
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(55), ModifierFlag::command);
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(60), ModifierFlag::shift);
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(58), ModifierFlag::option);
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(62), ModifierFlag::control);
    QCOMPARE(KeyboardShortcutCombo::modifierFlag(63), ModifierFlag::function);
    QVERIFY(!KeyboardShortcutCombo::modifierFlag(57));
    QVERIFY(!KeyboardShortcutCombo::modifierFlag(116));
}

void TestShortcutCombo::displayKeysFromEvent_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<qulonglong>("flags");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QStringList>("keys");
    // 0xC0000 is 0x40000 (control) plus 0x80000 (option), listed in that order. The space
    // character gets a name, since a blank label could not be seen.
    QTest::newRow("control option space") << 49 << qulonglong(0xC0000) << " " << QStringList({"\u2303", "\u2325", "Space"});
    // Pressing a modifier key also sets its own bit in the flags. The label comes from the key
    // code here, which knows the side; using the flags too would list option twice.
    QTest::newRow("left option alone, flags ignored") << 58 << qulonglong(0x80000) << "" << QStringList({"Left \u2325"});
    // PageUp comes from the key code, as the event brings no characters.
    QTest::newRow("command page up") << 116 << qulonglong(0x100000) << "" << QStringList({"\u2318", "PageUp"});
    // 0x810000 holds the bits 0x800000 and 0x10000, which have no symbol; only 0x40000 adds one.
    QTest::newRow("caps lock and fn bits add nothing") << 9 << qulonglong(0x810000 | 0x40000) << "v"
                                                       << QStringList({"\u2303", "V"});
    // Key code 122 has no name of its own here and there are no characters, so only the shift
    // symbol is left.
    QTest::newRow("no characters: symbols only") << 122 << qulonglong(0x20000) << "" << QStringList({"\u21E7"});
    QTest::newRow("nothing at all") << 122 << qulonglong(0) << "" << QStringList();
}

void TestShortcutCombo::displayKeysFromEvent()
{
    QFETCH(int, keyCode);
    QFETCH(qulonglong, flags);
    QFETCH(QString, characters);
    QFETCH(QStringList, keys);
    QCOMPARE(KeyboardShortcutCombo::buildDisplayKeys({quint16(keyCode), flags, characters}), keys);
}

// The stored Mac symbols are translated for display: command becomes Super, shift becomes Shift
// and option becomes Alt, with a side such as "Right" kept in front.
void TestShortcutCombo::shownKeysOnLinux_data()
{
    QTest::addColumn<KeyboardShortcutCombo>("combo");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("push-to-talk default") << KeyboardShortcutCombo::defaultCombo() << QStringList({"Super", "PageUp"});
    QTest::newRow("mode switch default") << KeyboardShortcutCombo::modeSwitchDefault()
                                         << QStringList({"Super", "Shift", "G"});
    QTest::newRow("re-paste default") << KeyboardShortcutCombo::rePasteDefault()
                                      << QStringList({"Super", "Shift", "V"});
    QTest::newRow("lone right option") << KeyboardShortcutCombo{61, 0, {"Right \u2325"}} << QStringList({"Right Alt"});
    // With no stored labels the names are worked out from the numbers: 0x60000 is 0x40000 (Ctrl)
    // plus 0x20000 (Shift), and key code 9 is V.
    QTest::newRow("no stored caps: from the codes")
        << KeyboardShortcutCombo{9, 0x60000, {}} << QStringList({"Ctrl", "Shift", "V"});
}

void TestShortcutCombo::shownKeysOnLinux()
{
    QFETCH(KeyboardShortcutCombo, combo);
    QFETCH(QStringList, shown);
    QCOMPARE(combo.shownKeys(), shown);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestShortcutCombo)
#include "tst_shortcutcombo.moc"
