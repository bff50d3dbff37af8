/*
 * Checks the rules behind the capture boxes as plain functions, without a recorder, a window or a
 * timer. comboFromEvent() turns a key event into a combination, the refusal functions return a
 * message or nothing, and storeShortcut() writes to the field of a slot. The table-driven tests
 * feed one event per row and compare the outcome. The order of checks matters on the shortcuts
 * page: its own rules come first, and the conflict check runs only when they accept.
 */
#include "StateFixture.h"
#include "Views/Settings/ShortcutRules.h"

#include <QtTest>

namespace {
// This flag and the next can arrive with a key press but are not shortcut modifiers. The rows
// below expect them to vanish from the combination.
constexpr quint64 kCapsLock = 0x10000;
constexpr quint64 kNumericPad = 0x200000;
const QString kNeedsModifier = QStringLiteral("Regular keys need a modifier (Super, Ctrl, Alt, or Shift)");
} // namespace

// What the shortcuts page and the Rodaz page make of one key press.
class ShortcutRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is one key event followed by what is expected of it. Modifiers and shown keys are
    // given for refused rows too, because the combination is built before any rule judges it.
    void shortcutsPage_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("flags");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<QStringList>("shown");

        // Slots travel as int and are cast back to ShortcutSlot in the test. The plain literals in
        // the rows fit the QString columns because QTest converts them when they are streamed.
        const int ptt = int(ShortcutSlot::pushToTalk);
        const int mode = int(ShortcutSlot::modeSwitch);
        const qulonglong super = ModifierFlag::command;
        QTest::newRow("letter alone") << ptt << 5 << 0ULL << "g" << kNeedsModifier << 0ULL << QStringList{"G"};
        QTest::newRow("F5 alone") << ptt << 96 << 0ULL << "F5" << "" << 0ULL << QStringList{"F5"};
        QTest::newRow("F12 alone") << ptt << 111 << 0ULL << "F12" << "" << 0ULL << QStringList{"F12"};
        // No characters arrive with this key, so its label must come from the key code.
        QTest::newRow("Page Up alone") << ptt << 116 << 0ULL << "" << "" << 0ULL << QStringList{"PageUp"};
        QTest::newRow("Page Down alone") << ptt << 121 << 0ULL << "" << "" << 0ULL << QStringList{"PageDown"};
        QTest::newRow("Home alone") << mode << 115 << 0ULL << "" << "" << 0ULL << QStringList{"Home"};
        // Alone, Escape gets the general message about modifiers. The message about Escape appears
        // once a modifier is held, as in the next row.
        QTest::newRow("Escape alone") << ptt << 53 << 0ULL << "" << kNeedsModifier << 0ULL << QStringList{"Esc"};
        QTest::newRow("Super+Escape") << ptt << 53 << super << "" << "Escape key shortcuts are not recommended"
                                      << super << QStringList{"Super", "Esc"};
        // A modifier key pressed by itself counts as a complete shortcut, and its label tells the
        // side. The flags are 0, so acceptance rests on the key code.
        QTest::newRow("lone right Alt") << ptt << 61 << 0ULL << "" << "" << 0ULL << QStringList{"Right Alt"};
        QTest::newRow("lone left Super") << mode << 55 << 0ULL << "" << "" << 0ULL << QStringList{"Left Super"};
        // The flags are command | 0x10000. Dropping the Caps Lock bit leaves command, so the
        // result equals Super+K without Caps Lock.
        QTest::newRow("Super+K with Caps Lock") << ptt << 40 << (super | kCapsLock) << "k" << "" << super
                                               << QStringList{"Super", "K"};
        QTest::newRow("letter with Caps Lock only") << ptt << 40 << kCapsLock << "k" << kNeedsModifier << 0ULL
                                                    << QStringList{"K"};
        QTest::newRow("letter with NumLock only") << ptt << 40 << kNumericPad << "k" << kNeedsModifier << 0ULL
                                                  << QStringList{"K"};
        // Fn is not among the shortcut modifiers: it is dropped, the combination is left with 0,
        // and the K is refused like a bare letter.
        QTest::newRow("Fn+K") << ptt << 40 << ModifierFlag::function << "k" << kNeedsModifier << 0ULL
                              << QStringList{"K"};
        // The labels come out as Ctrl, Alt, Shift, Super and then the key, whatever the order in
        // which the keys went down.
        QTest::newRow("all four modifiers") << ptt << 40 << ModifierFlag::shortcutMask << "k" << "" << ModifierFlag::shortcutMask
                                            << QStringList{"Ctrl", "Alt", "Shift", "Super", "K"};
        QTest::newRow("Super+Shift+G in fixed order") << mode << 5 << (super | ModifierFlag::shift) << "g" << ""
                                                      << (super | ModifierFlag::shift) << QStringList{"Shift", "Super", "G"};
        QTest::newRow("arrow key without characters") << ptt << 123 << super << "" << "" << super
                                                      << QStringList{"Super", "Left"};
        // A code without a known name still gets a readable label made from its number.
        QTest::newRow("unknown key without characters") << ptt << 200 << super << "" << "" << super
                                                        << QStringList{"Super", "Key 200"};
        // The typed character cannot be printed, so the label is taken from the key code instead.
        QTest::newRow("key typing a control character") << ptt << 71 << super << "\x1b" << "" << super
                                                        << QStringList{"Super", "Clear"};
        QTest::newRow("re-paste's combination") << ptt << 9 << (super | ModifierFlag::shift) << "v"
                                                << "Already used by the Re-paste shortcut"
                                                << (super | ModifierFlag::shift)
                                                << QStringList{"Shift", "Super", "V"};
        // The Caps Lock bit is gone before the comparison, so the combination still equals the
        // stored Super+Shift+G and is refused.
        QTest::newRow("mode switch's combination for push-to-talk")
            << ptt << 5 << (super | ModifierFlag::shift | kCapsLock) << "g" << "Already used by the Mode-Switch shortcut"
            << (super | ModifierFlag::shift) << QStringList{"Shift", "Super", "G"};
        QTest::newRow("push-to-talk's combination for mode switch")
            << mode << 116 << super << "" << "Already used by the Push-to-Talk shortcut" << super
            << QStringList{"Super", "PageUp"};
        // Super+PageUp is the stored push-to-talk shortcut. The conflict check passes over the
        // slot being set, so recording the same keys again is accepted.
        QTest::newRow("its own stored combination") << ptt << 116 << super << "" << "" << super
                                                    << QStringList{"Super", "PageUp"};
    }

    void shortcutsPage()
    {
        QFETCH(int, slot);
        QFETCH(int, keyCode);
        QFETCH(qulonglong, flags);
        QFETCH(QString, characters);
        QFETCH(QString, refusal);
        QFETCH(qulonglong, modifiers);
        QFETCH(QStringList, shown);

        // A new state for each row, so the conflicts are judged against the default shortcuts.
        StateFixture fixture;
        AppState *state = fixture.make();
        const auto combo = ShortcutRules::comboFromEvent({quint16(keyCode), flags, characters});
        QCOMPARE(combo.keyCode, quint16(keyCode));
        QCOMPARE(combo.modifiers, modifiers);
        QCOMPARE(combo.shownKeys(), shown);
        // A blank label would leave an empty key cap in the box. On failure the labels are printed
        // joined with a bar.
        for (const QString &key : combo.displayKeys)
            QVERIFY2(!key.trimmed().isEmpty(), qPrintable(combo.displayKeys.join('|')));

        // The page rules speak first. A combination that breaks them and also clashes with another
        // slot would report the page's message.
        auto refused = ShortcutRules::shortcutsPageRefusal(combo);
        if (!refused)
            refused = ShortcutRules::conflictRefusal(combo, ShortcutSlot(slot), *state);
        // No refusal becomes an empty string, which is how the rows mark acceptance.
        QCOMPARE(refused.value_or(QString()), refusal);
    }

    // This page asks for a modifier or a lone modifier key. F5 and Page Up get no exemption here,
    // while Super+Escape, refused on the shortcuts page, is accepted.
    void modeSwitchPage_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("flags");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Super+Alt+M") << 46 << (ModifierFlag::command | ModifierFlag::option) << true;
        QTest::newRow("letter alone") << 46 << 0ULL << false;
        QTest::newRow("F5 alone (no exempt keys here)") << 96 << 0ULL << false;
        QTest::newRow("Page Up alone") << 116 << 0ULL << false;
        QTest::newRow("lone right Alt") << 61 << 0ULL << true;
        QTest::newRow("Super+Escape") << 53 << ModifierFlag::command << true;
        QTest::newRow("Super+Tab") << 48 << ModifierFlag::command << true;
        QTest::newRow("Caps Lock only") << 46 << kCapsLock << false;
    }

    void modeSwitchPage()
    {
        QFETCH(int, keyCode);
        QFETCH(qulonglong, flags);
        QFETCH(bool, accepted);
        // The characters are left empty, as the verdict depends on the key code and the modifiers.
        const auto combo = ShortcutRules::comboFromEvent({quint16(keyCode), flags, QString()});
        const auto refusal = ShortcutRules::modeSwitchPageRefusal(combo);
        QCOMPARE(!refusal.has_value(), accepted);
        if (refusal)
            QCOMPARE(*refusal, QStringLiteral("Shortcut must include a modifier key"));
    }

    void editingKeys_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("flags");
        QTest::addColumn<QString>("refusal");
        // Typed as qulonglong because QTest expects the streamed value to have exactly the type of
        // its column.
        const qulonglong ctrl = ModifierFlag::control;
        const qulonglong ctrlShift = ModifierFlag::control | ModifierFlag::shift;
        const QString apps = QStringLiteral(" in Linux applications; choose a combination they do not use");
        const QString terminals = QStringLiteral(" in terminals; choose a combination they do not use");
        QTest::newRow("Ctrl+C") << 8 << ctrl << (QStringLiteral("Ctrl + C is Copy") + apps);
        QTest::newRow("Ctrl+V") << 9 << ctrl << (QStringLiteral("Ctrl + V is Paste") + apps);
        QTest::newRow("Ctrl+X") << 7 << ctrl << (QStringLiteral("Ctrl + X is Cut") + apps);
        QTest::newRow("Ctrl+Z") << 6 << ctrl << (QStringLiteral("Ctrl + Z is Undo") + apps);
        QTest::newRow("Ctrl+Y") << 16 << ctrl << (QStringLiteral("Ctrl + Y is Redo") + apps);
        // Key code 0 is the letter A, so 0 must not be read as "no key".
        QTest::newRow("Ctrl+A") << 0 << ctrl << (QStringLiteral("Ctrl + A is Select All") + apps);
        QTest::newRow("Ctrl+S") << 1 << ctrl << (QStringLiteral("Ctrl + S is Save") + apps);
        QTest::newRow("Ctrl+F") << 3 << ctrl << (QStringLiteral("Ctrl + F is Find") + apps);
        QTest::newRow("Ctrl+Shift+V") << 9 << ctrlShift << (QStringLiteral("Ctrl + Shift + V is Paste") + terminals);
        QTest::newRow("Ctrl+Shift+C") << 8 << ctrlShift << (QStringLiteral("Ctrl + Shift + C is Copy") + terminals);
        // The Caps Lock bit is dropped first, so this is still Ctrl+V and gets the same message.
        QTest::newRow("Ctrl+V with Caps Lock") << 9 << (ctrl | kCapsLock) << (QStringLiteral("Ctrl + V is Paste") + apps);
        // The modifiers have to match exactly: one more, such as Alt, makes it a different
        // combination.
        QTest::newRow("Ctrl+Alt+V") << 9 << (ctrl | ModifierFlag::option) << QString();
        QTest::newRow("Super+V") << 9 << qulonglong(ModifierFlag::command) << QString();
        // Accepted by this check alone. On the shortcuts page the conflict check refuses it as the
        // Re-paste shortcut.
        QTest::newRow("Super+Shift+V") << 9 << qulonglong(ModifierFlag::command | ModifierFlag::shift) << QString();
        QTest::newRow("Ctrl+K") << 40 << ctrl << QString();
        // A missing modifier is left to the page rules; this check looks just for known editing
        // keys.
        QTest::newRow("V alone") << 9 << 0ULL << QString();
    }

    void editingKeys()
    {
        QFETCH(int, keyCode);
        QFETCH(qulonglong, flags);
        QFETCH(QString, refusal);
        // With no characters given, the letter in the message must come from the key code.
        const auto combo = ShortcutRules::comboFromEvent({quint16(keyCode), flags, QString()});
        QCOMPARE(ShortcutRules::editingKeyRefusal(combo).value_or(QString()), refusal);
    }

    // The same combination goes into both slots, and the second write succeeds although the first
    // slot already holds it. storeShortcut() does not look for conflicts, so the caller has to
    // check before storing.
    void storingGoesToTheSlotsField()
    {
        StateFixture fixture;
        AppState *state = fixture.make();
        const auto combo = ShortcutRules::comboFromEvent({40, ModifierFlag::command, QStringLiteral("k")});
        ShortcutRules::storeShortcut(*state, ShortcutSlot::modeSwitch, combo);
        QCOMPARE(state->modeSwitchShortcut(), combo);
        QCOMPARE(state->shortcut(), KeyboardShortcutCombo::defaultCombo());
        ShortcutRules::storeShortcut(*state, ShortcutSlot::pushToTalk, combo);
        QCOMPARE(ShortcutRules::storedShortcut(*state, ShortcutSlot::pushToTalk), combo);
    }
};

// No window is created here, so a core application object without a display is enough.
QTEST_GUILESS_MAIN(ShortcutRulesTest)
#include "tst_shortcut_rules.moc"
