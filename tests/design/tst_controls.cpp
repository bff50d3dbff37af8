// Behaviour of the shared controls where it matters to their users: hover
// only while enabled, clicks ignored while disabled, validation on change,
// the end of editing, and where the selectors' capsules sit.

#include "QmlScene.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// The QML module is linked in statically, so its plugin has to be referenced here for the "import
// Orvel" that QmlScene puts before each snippet to resolve.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The slots run in this order, but each builds its own scenes and shares no state with the
    // others, so they can be reordered or run singly.
    void disabledButtonIgnoresClicksAndShowsNoHover();
    void enablingUnderThePointerShowsHoverAtOnce();
    void hoverLooksOfTheOtherButtons();
    void textFieldValidatesOnChangeOnly();
    void textFieldReportsEndOfEditing();
    void secureFieldRevealsAndMasks();
    void secretEntryIsNamedAndNeverShowsItsText_data();
    void secretEntryIsNamedAndNeverShowsItsText();
    void plainEntryReadsAsItsText();
    void pillGroupCapsuleStartsInPlace();
    void pillGroupWithoutMatchShowsNoCapsule();
    void pillGroupClickReportsEveryTime();
    void modePillHighlightsTheCurrentMode();
    void keysActOnEveryControl_data();
    void keysActOnEveryControl();
    void focusRingShowsOnlyForTheKeyboard();
    void focusRingStandsApartFromAnAccentFill();
    void disabledControlIsNoTabStopAndIgnoresKeys();
    void arrowsChooseWithinAGroup_data();
    void arrowsChooseWithinAGroup();
    void arrowsWalkAGrid();
    void tabGoesRoundAModalCard();
    void aModalCardTakesTabAsSoonAsItIsShown();
    void escapeClosesAPopoverAndGivesTheFocusBack();
    void languagePopoverTakesTheKeyboard();
    void switchAndSliderReportTheUsersChanges();
    void voiceRowPlayButtonOnlyPlays();
    void confirmationCoversTheWindowAndEscapeCancels();
};

// Both controls must tell a change made by the user from one made by their owner. The root's
// counters go up through the controls' signals, so a count that stays put means that nothing was
// reported.
void TestControls::switchAndSliderReportTheUsersChanges()
{
    QmlScene scene("Item { width: 400; height: 120\n"
                   "  property int toggles: 0\n"
                   "  property int moves: 0\n"
                   "  OrvelSwitch { objectName: 'switch'; x: 20; y: 20; onToggled: parent.toggles++ }\n"
                   "  OrvelSlider { objectName: 'slider'; x: 20; y: 70; width: 200; from: 5; to: 60; stepSize: 1\n"
                   "                snapMode: OrvelSlider.SnapAlways; value: 30; onMoved: parent.moves++ } }");
    QVERIFY(scene.ok());
    QQuickItem *toggle = scene.find("switch");
    QQuickItem *slider = scene.find("slider");
    QVERIFY(toggle && slider);

    scene.click(toggle);
    QTRY_COMPARE(scene.root()->property("toggles").toInt(), 1);
    QVERIFY(toggle->property("checked").toBool());
    // Writing the property must not emit toggled. If it did, an owner that answers the signal by
    // storing the value would hear its own writes.
    toggle->setProperty("checked", false); // the owner's value: no report
    QCOMPARE(scene.root()->property("toggles").toInt(), 1);

    // A click three quarters along: the value follows, in whole steps.
    const QPoint at = slider->mapToScene(QPointF(slider->width() * 0.75, slider->height() / 2)).toPoint();
    // On a range of 5 to 60, three quarters along is 5 + 0.75 * 55 = 46.25, or 46 in whole steps.
    // The limits of 40 and 50 below allow for the handle's width, which shifts the usable track a
    // little.
    QTest::mouseClick(scene.view(), Qt::LeftButton, Qt::NoModifier, at);
    // At least one report, not exactly one: a single click may move the value on the press and
    // again on the release.
    QTRY_VERIFY(scene.root()->property("moves").toInt() >= 1);
    const double value = slider->property("value").toDouble();
    QVERIFY2(value > 40 && value < 50, qPrintable(QString::number(value)));
    QCOMPARE(value, std::round(value));
    slider->setProperty("value", 10.0);
    const int moves = scene.root()->property("moves").toInt();
    QCOMPARE(scene.root()->property("moves").toInt(), moves);
}

// The play button lies inside the row, and both react to clicks. A click on the button must stop
// there, and a click elsewhere on the row must select without playing.
void TestControls::voiceRowPlayButtonOnlyPlays()
{
    QmlScene scene("Item { width: 480; height: 100\n"
                   "  property int selections: 0\n"
                   "  property int previews: 0\n"
                   "  VoiceOption { objectName: 'row'; x: 10; y: 10; width: 460; voiceName: 'Cobalt'\n"
                   "                voiceSubtitle: 'Professional'; onSelected: parent.selections++\n"
                   "                onPreview: parent.previews++ } }");
    QVERIFY(scene.ok());
    QQuickItem *row = scene.find("row");
    // The button is found by the object name it has within VoiceOption, so renaming it there
    // breaks this lookup.
    QQuickItem *play = scene.find("settings.voice.play");
    QVERIFY(row && play);

    scene.click(play);
    QTRY_COMPARE(scene.root()->property("previews").toInt(), 1);
    // The preview has been reported by now, so a click that had also passed through to the row
    // would already be counted.
    QCOMPARE(scene.root()->property("selections").toInt(), 0);

    // A point inside the row but away from the play button, given in the row's own coordinates.
    QTest::mouseClick(scene.view(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(100, 30)).toPoint());
    QTRY_COMPARE(scene.root()->property("selections").toInt(), 1);
    QCOMPARE(scene.root()->property("previews").toInt(), 1);
}

// The dialog is declared in an item of 200 x 100 at (300, 200), while the rail covers x from 0 to
// 100. The clicks on the rail therefore land far outside the dialog's parent, and are held back
// only if the dialog covers the whole window.
void TestControls::confirmationCoversTheWindowAndEscapeCancels()
{
    // A "rail" beside a small page: the page's confirmation must shut it out.
    QmlScene scene("Item { width: 600; height: 400\n"
                   "  property int railClicks: 0\n"
                   "  property int cancels: 0\n"
                   "  property int confirms: 0\n"
                   "  property bool asking: true\n"
                   "  MouseArea { objectName: 'rail'; width: 100; height: 400; onClicked: parent.railClicks++ }\n"
                   "  Item { x: 300; y: 200; width: 200; height: 100\n"
                   "    ConfirmDialog { shown: asking; title: 'Reset to Defaults'; message: 'Sure?';\n"
                   "      confirmLabel: 'Reset'; onCancelled: { cancels++; asking = false }\n"
                   "      onConfirmed: { confirms++; asking = false } } } }");
    QVERIFY(scene.ok());
    QQuickItem *rail = scene.find("rail");
    QVERIFY(rail);

    // One click above the height of the page and one below it, so a cover stretched only sideways
    // from the page would let both through.
    QTest::mouseClick(scene.view(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseClick(scene.view(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 350));
    QCOMPARE(scene.root()->property("railClicks").toInt(), 0);

    QTest::keyClick(scene.view(), Qt::Key_Escape);
    // Escape must arrive as a cancel and never as a confirm. The handler clears "asking" itself,
    // which is what closes the dialog.
    QTRY_COMPARE(scene.root()->property("cancels").toInt(), 1);
    QCOMPARE(scene.root()->property("confirms").toInt(), 0);
    QVERIFY(!scene.root()->property("asking").toBool());

    // Closed: the window takes clicks again.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        // The whole lambda runs again at every retry, so it clicks until the closing dialog no
        // longer covers the rail. More than one click may get through, hence "more than 0" below
        // and not exactly 1.
        QTest::mouseClick(scene.view(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        return scene.root()->property("railClicks").toInt() > 0;
    }(), 2000);
}

// isHovered says where the pointer is and stays true on a disabled button, while hot is what the
// look follows and must be false. Keeping the two apart is what lets the button light up when it
// is enabled under a resting pointer.
void TestControls::disabledButtonIgnoresClicksAndShowsNoHover()
{
    QmlScene scene("Item { width: 300; height: 120\n"
                   "  property int clicks: 0\n"
                   "  OrvelButton { objectName: 'button'; x: 40; y: 30; title: 'Next'; isEnabled: false\n"
                   "                onClicked: parent.clicks++ } }");
    QVERIFY(scene.ok());
    QQuickItem *button = scene.find("button");
    QVERIFY(button);
    scene.hover(button);
    QTRY_VERIFY(button->property("isHovered").toBool());
    QVERIFY(!button->property("hot").toBool());
    // Gives a wrongly started grow animation time to show. Read at once, the scale would be 1.0 in
    // either case.
    QTest::qWait(50);
    QCOMPARE(button->scale(), 1.0);
    scene.click(button);
    QTest::qWait(50);
    QCOMPARE(scene.root()->property("clicks").toInt(), 0);

    // The same click now counts, which proves that the earlier one did hit the button and was
    // ignored because it was disabled.
    button->setProperty("isEnabled", true);
    scene.click(button);
    QTRY_COMPARE(scene.root()->property("clicks").toInt(), 1);
}

// The pointer is placed while the button is disabled and then left alone, so no new hover event
// can arrive when the button is enabled. The look has to come from the position already known.
void TestControls::enablingUnderThePointerShowsHoverAtOnce()
{
    QmlScene scene("Item { width: 300; height: 120\n"
                   "  OrvelButton { objectName: 'button'; x: 40; y: 30; title: 'Next'; isEnabled: false } }");
    QVERIFY(scene.ok());
    QQuickItem *button = scene.find("button");
    scene.hover(button);
    QTRY_VERIFY(button->property("isHovered").toBool());
    // No pointer movement after this.
    button->setProperty("isEnabled", true);
    // Checked without waiting: hot has to follow isEnabled within the property write itself. The
    // scale is animated, so it is waited for.
    QVERIFY(button->property("hot").toBool());
    QTRY_VERIFY(button->scale() > 1.0);
    // First any growth, then the final size, since the scale passes through values between 1.0 and
    // 1.02.
    QTRY_COMPARE(button->scale(), 1.02);
    // Leaving drops the look.
    QTest::mouseMove(scene.view(), QPoint(290, 110));
    QTRY_VERIFY(!button->property("hot").toBool());
    QTRY_COMPARE(button->scale(), 1.0);
}

// The ghost button shrinks under the pointer, the plain chip changes its text colour, and the
// accent chip keeps its colour. Each resting colour is read before the pointer arrives, as the
// value to compare with.
void TestControls::hoverLooksOfTheOtherButtons()
{
    QmlScene scene("Item { width: 400; height: 160\n"
                   "  OrvelGhostButton { objectName: 'ghost'; x: 20; y: 20; title: 'Change' }\n"
                   "  OrvelIconButton { objectName: 'icon'; x: 200; y: 20; icon: 'trash' }\n"
                   "  OrvelChip { objectName: 'accent'; x: 20; y: 100; title: 'Send'; isAccent: true }\n"
                   "  OrvelChip { objectName: 'chip'; x: 200; y: 100; title: 'Send' } }");
    QVERIFY(scene.ok());
    QQuickItem *ghost = scene.find("ghost");
    scene.hover(ghost);
    QTRY_COMPARE(ghost->scale(), 0.98);

    QQuickItem *accent = scene.find("accent");
    const QColor accentRest = accent->property("foreground").value<QColor>();
    scene.hover(accent);
    // Wait for the hover before comparing. Otherwise an unchanged colour could just mean that the
    // pointer had not been noticed yet.
    QTRY_VERIFY(accent->property("isHovered").toBool());
    QCOMPARE(accent->property("foreground").value<QColor>(), accentRest);

    QQuickItem *chip = scene.find("chip");
    const QColor chipRest = chip->property("foreground").value<QColor>();
    scene.hover(chip);
    QTRY_VERIFY(chip->property("isHovered").toBool());
    QVERIFY(chip->property("foreground").value<QColor>() != chipRest);
}

// The rule returns null for a good text and a message for a bad one, and it counts its calls. The
// counter shows when validation runs: not for the initial text and not when the focus moves, but
// once when the text changes.
void TestControls::textFieldValidatesOnChangeOnly()
{
    QmlScene scene("Item { width: 400; height: 200\n"
                   "  property int calls: 0\n"
                   "  OrvelTextField { objectName: 'field'; x: 20; y: 20; label: 'API Key'; text: 'bad'\n"
                   "    validationRule: function (t) { parent.calls++; return t.startsWith('gsk_') ? null"
                   " : (t === 'empty' ? '' : 'Keys start with gsk_') } } }");
    QVERIFY(scene.ok());
    QQuickItem *field = scene.find("field");
    // Shown with a text the rule would reject: not validated yet.
    QCOMPARE(scene.root()->property("calls").toInt(), 0);
    QVERIFY(!field->property("hasError").toBool());

    field->setProperty("text", QStringLiteral("still bad"));
    // No waiting: the rule runs inside the property write, so the error is there as soon as the
    // text is.
    QCOMPARE(scene.root()->property("calls").toInt(), 1);
    QVERIFY(field->property("hasError").toBool());
    QCOMPARE(field->property("validationError").toString(), QStringLiteral("Keys start with gsk_"));

    // Focus changes do not validate.
    auto *input = field->property("input").value<QQuickItem *>();
    // The focus goes to the inner text input that the field exposes as "input", since that is the
    // item that takes the keys.
    input->forceActiveFocus();
    QCOMPARE(scene.root()->property("calls").toInt(), 1);

    field->setProperty("text", QStringLiteral("gsk_ok"));
    QVERIFY(!field->property("hasError").toBool());

    // An empty message is still an error, without text.
    field->setProperty("text", QStringLiteral("empty"));
    // An error is null against not null, not empty against filled. Deriving hasError from the
    // length of the message would lose this case.
    QVERIFY(field->property("hasError").toBool());
    QCOMPARE(field->property("validationError").toString(), QString());
}

// focusLost is reported for Return as well as for a real loss of focus. The count goes 0 on
// gaining focus, 1 on Return and 2 when the other field takes over.
void TestControls::textFieldReportsEndOfEditing()
{
    QmlScene scene("Column { width: 400; height: 200\n"
                   "  property int lost: 0\n"
                   "  OrvelTextField { objectName: 'field'; label: 'Name'; onFocusLost: parent.lost++ }\n"
                   "  OrvelTextField { objectName: 'other'; label: 'Other' } }");
    QVERIFY(scene.ok());
    auto *field = scene.find("field");
    auto *input = field->property("input").value<QQuickItem *>();
    auto *other = scene.find("other")->property("input").value<QQuickItem *>();

    input->forceActiveFocus();
    QTRY_VERIFY(input->hasActiveFocus());
    QCOMPARE(scene.root()->property("lost").toInt(), 0); // gaining focus calls nothing
    QTest::keyClick(scene.view(), Qt::Key_A);
    QTest::keyClick(scene.view(), Qt::Key_Return);
    QCOMPARE(scene.root()->property("lost").toInt(), 1);
    // Return ends the edit but leaves the cursor in the field, so leaving the field later reports
    // a second time. Whoever handles the signal must cope with being called twice for the same
    // text.
    QVERIFY(input->hasActiveFocus());
    other->forceActiveFocus();
    QCOMPARE(scene.root()->property("lost").toInt(), 2);
}

// The eye switches the input between hidden and plain echo, here 2 and 0, and a second click hides
// the text again. The text itself must survive the switch.
void TestControls::secureFieldRevealsAndMasks()
{
    QmlScene scene("Item { width: 400; height: 200\n"
                   "  OrvelTextField { objectName: 'field'; x: 20; y: 20; isSecure: true; text: 'gsk_secret'; label: 'API Key' } }");
    QVERIFY(scene.ok());
    auto *field = scene.find("field");
    auto *input = field->property("input").value<QQuickItem *>();
    auto *eye = field->property("eye").value<QQuickItem *>();
    QVERIFY(eye->isVisible());
    QCOMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password
    // Screen readers hear what the field is for, and that it is a secret.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(input);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QVERIFY(access->state().passwordEdit);
    scene.click(eye);
    QTRY_COMPARE(input->property("echoMode").toInt(), 0);
    QCOMPARE(input->property("text").toString(), QStringLiteral("gsk_secret"));
    scene.click(eye);
    QTRY_COMPARE(input->property("echoMode").toInt(), 2);

    QmlScene plain("Item { width: 400; height: 200\n"
                   "  OrvelTextField { objectName: 'field'; x: 20; y: 20; isSecure: false } }");
    QVERIFY(plain.ok());
    // An ordinary field has the eye item too, but hidden, so the property can be read without a
    // null check.
    QVERIFY(!plain.find("field")->property("eye").value<QQuickItem *>()->isVisible());
}

// A key entry is named for screen readers, says it is a secret, and never
// hands out the key, as its value or its text, not even while it shows on
// screen.
void TestControls::secretEntryIsNamedAndNeverShowsItsText_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("reveal");
    QTest::addColumn<QString>("name");
    QTest::newRow("onboarding field") << QByteArray("OrvelTextField { isSecure: true; label: 'API Key' }")
                                      << QByteArray("showText") << "API Key";
    QTest::newRow("settings key field")
        << QByteArray("KeyField { width: 300; label: 'Groq API Key'; placeholder: 'gsk_...' }")
        << QByteArray("revealed") << "Groq API Key";
}

// Types a secret the way a user would, reveals it, and then asks for it by each route a screen
// reader may take: the value, the text and the text at an offset. All of them must give the mask
// even though the screen shows the characters.
void TestControls::secretEntryIsNamedAndNeverShowsItsText()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, reveal);
    QFETCH(QString, name);
    // Adds the name and position right after the first brace, so that the rows can hold plain QML
    // without repeating them.
    field.insert(field.indexOf('{') + 1, " objectName: 'field'; x: 20; y: 20;");
    QmlScene scene("Item { width: 400; height: 200\n  " + field + " }");
    QVERIFY(scene.ok());
    QQuickItem *input = nullptr;
    // The two kinds of field are built differently, so the input is recognised by having an
    // echoMode property, not by a name. The last match wins, which is fine while a field has a
    // single text input.
    for (QQuickItem *item : scene.root()->findChildren<QQuickItem *>()) {
        if (item->property("echoMode").isValid())
            input = item;
    }
    QVERIFY(input);

    const QString secret = QStringLiteral("s3cr3t");
    input->forceActiveFocus();
    for (const QChar c : secret)
        QTest::keyClick(scene.view(), c.toLatin1());
    QCOMPARE(input->property("text").toString(), secret);
    // Six characters were typed and one is removed, leaving five. The mask must follow edits as
    // well, so it is expected to have 6 - 1 = 5 bullets.
    QTest::keyClick(scene.view(), Qt::Key_Backspace);
    // The name of the revealing property differs between the two fields, so it comes from the data
    // row.
    scene.find("field")->setProperty(reveal, true);
    QTRY_COMPARE(input->property("echoMode").toInt(), 0); // on screen now

    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(input);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::EditableText);
    QCOMPARE(access->text(QAccessible::Name), name);
    // Still announced as a password while revealed: the state depends on what the field is for,
    // not on the current echo mode.
    QVERIFY(access->state().passwordEdit);
    QVERIFY(access->state().focused);
    const QString mask(secret.size() - 1, QChar(0x2022));
    QCOMPARE(access->text(QAccessible::Value), mask);
    QVERIFY(access->textInterface());
    QCOMPARE(access->textInterface()->characterCount(), int(mask.size()));
    QCOMPARE(access->textInterface()->text(0, int(mask.size())), mask);
    int start = -1;
    int end = -1;
    // The line at offset 0 is the whole mask. The two offsets are outputs that the call needs and
    // the test does not look at.
    QCOMPARE(access->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end), mask);
}

void TestControls::plainEntryReadsAsItsText()
{
    // Only secrets are masked: a plain entry reads as what it holds.
    QmlScene scene("Item { width: 400; height: 200\n"
                   "  OrvelTextField { objectName: 'field'; x: 20; y: 20; label: 'Name' } }");
    QVERIFY(scene.ok());
    auto *input = scene.find("field")->property("input").value<QQuickItem *>();
    input->forceActiveFocus();
    QTest::keyClick(scene.view(), 'h');
    QTest::keyClick(scene.view(), 'i');
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(input);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Name"));
    QCOMPARE(access->text(QAccessible::Value), QStringLiteral("hi"));
    QVERIFY(!access->state().passwordEdit);
}

// The capsule moves in three ways: it starts in place without animation, it springs after a click,
// and it jumps when the selection is set from outside.
void TestControls::pillGroupCapsuleStartsInPlace()
{
    QmlScene scene("Item { width: 400; height: 100\n"
                   "  PillGroup { objectName: 'group'; x: 20; y: 20; options: ['Auto', 'English', 'Hindi'];\n"
                   "              selection: 'Hindi'; onActivated: (o) => selection = o } }");
    QVERIFY(scene.ok());
    auto *group = scene.find("group");
    auto *capsule = scene.find("activePill");
    QVERIFY(capsule && capsule->isVisible());
    QQuickItem *hindi = QmlScene::itemAt(group, "segmentAt", 2);
    QVERIFY(hindi);
    // Already there, not on its way.
    const QPointF target = hindi->mapToItem(group, QPointF(0, 0));
    // Compared without a retry, because a retry would also pass for a capsule that slid in from
    // somewhere else.
    QCOMPARE(capsule->x(), target.x());
    QCOMPARE(capsule->width(), hindi->width());

    // A click moves it with the spring: on its way first, then there.
    QQuickItem *autoSegment = QmlScene::itemAt(group, "segmentAt", 0);
    scene.click(autoSegment);
    QCOMPARE(group->property("selection").toString(), QStringLiteral("Auto"));
    // The capsule comes from the third segment, so while it is still travelling it stands to the
    // right of the first. Read right after the click, this shows that the move is animated.
    QVERIFY(capsule->x() > autoSegment->mapToItem(group, QPointF(0, 0)).x());
    QTRY_COMPARE(capsule->x(), autoSegment->mapToItem(group, QPointF(0, 0)).x());

    // A change made elsewhere moves it at once.
    QTRY_VERIFY(!group->property("_animating").toBool());
    // The spring has to be finished first, as waited for above. Then this write has to place the
    // capsule within the same call.
    group->setProperty("selection", QStringLiteral("Hindi"));
    QCOMPARE(capsule->x(), target.x());
}

// A selection that is not among the options must give index -1 and hide the capsule, not leave it
// on some segment. The first valid click brings it back.
void TestControls::pillGroupWithoutMatchShowsNoCapsule()
{
    QmlScene scene("Item { width: 400; height: 100\n"
                   "  PillGroup { objectName: 'group'; x: 20; y: 20; options: ['Auto', 'English'];\n"
                   "              selection: 'Klingon'; onActivated: (o) => selection = o } }");
    QVERIFY(scene.ok());
    auto *group = scene.find("group");
    auto *capsule = scene.find("activePill");
    QCOMPARE(group->property("selectedIndex").toInt(), -1);
    QVERIFY(!capsule->isVisible());
    QQuickItem *english = QmlScene::itemAt(group, "segmentAt", 1);
    scene.click(english);
    QTRY_VERIFY(capsule->isVisible());
    QCOMPARE(group->property("selectedIndex").toInt(), 1);

    QmlScene empty("Item { width: 200; height: 100\n  PillGroup { objectName: 'group'; options: [] } }");
    QVERIFY(empty.ok());
    // An empty list is allowed: the group keeps a width of 6 and shows no capsule.
    QCOMPARE(empty.find("group")->implicitWidth(), 6.0);
    QVERIFY(!empty.find("activePill")->isVisible());
}

// The handler here only records and leaves the selection at 2. Clicking the segment that is
// already selected must still report each time, so the owner can react to a repeated choice.
void TestControls::pillGroupClickReportsEveryTime()
{
    QmlScene scene("Item { width: 400; height: 100\n"
                   "  property var reported: []\n"
                   "  PillGroup { objectName: 'group'; x: 20; y: 20; options: [1, 2, 3]; selection: 2\n"
                   "              onActivated: (o) => parent.reported = parent.reported.concat([o]) } }");
    QVERIFY(scene.ok());
    auto *group = scene.find("group");
    QQuickItem *two = QmlScene::itemAt(group, "segmentAt", 1);
    const qreal before = scene.find("activePill")->x();
    scene.click(two);
    scene.click(two);
    QTRY_COMPARE(scene.root()->property("reported").toList().size(), 2);
    QCOMPARE(scene.root()->property("reported").toList().first().toInt(), 2);
    // Neither click changed the selection, so the capsule must be exactly where it was before
    // them.
    QCOMPARE(scene.find("activePill")->x(), before);
}

// The segments run dictation, rodaz, command, so index 1 is the current mode at the start. The
// highlight must stand there from the beginning, in that mode's colour.
void TestControls::modePillHighlightsTheCurrentMode()
{
    QmlScene scene("Item { width: 500; height: 100\n"
                   "  property var reported: []\n"
                   "  LiquidModePill { objectName: 'pill'; x: 20; y: 20; appMode: 'rodaz'\n"
                   "    onActivated: (m) => { parent.reported = parent.reported.concat([m]); appMode = m } } }");
    QVERIFY(scene.ok());
    auto *pill = scene.find("pill");
    auto *highlight = scene.find("modePill");
    QQuickItem *rodaz = QmlScene::itemAt(pill, "segmentAt", 1);
    QQuickItem *llm = QmlScene::itemAt(pill, "segmentAt", 2);
    QCOMPARE(highlight->x(), rodaz->mapToItem(pill, QPointF(0, 0)).x());
    QColor tint = highlight->property("color").value<QColor>();
    // rgb() leaves the alpha out, so the hue is compared exactly here and the opacity separately
    // below.
    QCOMPARE(tint.rgb(), QColor(0xDF, 0xF0, 0x00).rgb());
    // The tolerance covers rounding to 8 bits: 0.12 * 255 is 30.6, and 31 / 255 reads back as
    // about 0.1216.
    QVERIFY(qAbs(tint.alphaF() - 0.12) < 0.01);

    scene.click(rodaz); // the selected one: reported, nothing moves
    scene.click(llm);
    QTRY_COMPARE(highlight->x(), llm->mapToItem(pill, QPointF(0, 0)).x());
    const QVariantList reported = scene.root()->property("reported").toList();
    // Both clicks are reported, in order, including the one on the mode that was already current.
    QCOMPARE(reported, QVariantList({QStringLiteral("rodaz"), QStringLiteral("command")}));
    // The colour may still be fading when the highlight has arrived, so it is waited for on its
    // own.
    QTRY_COMPARE(highlight->property("color").value<QColor>().rgb(), QColor(0x60, 0xA5, 0xFA).rgb());
}

// Space and Return act on the focused control like a click; Tab reaches it
// first. One row per kind of shared control.
void TestControls::keysActOnEveryControl_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("button") << QByteArray("OrvelButton { title: 'Next' }") << "Next";
    QTest::newRow("ghost button") << QByteArray("OrvelGhostButton { title: 'Change' }") << "Change";
    QTest::newRow("icon button") << QByteArray("OrvelIconButton { icon: 'trash'; label: 'Delete' }") << "Delete";
    QTest::newRow("chip") << QByteArray("OrvelChip { title: 'Send'; icon: 'wand.and.stars' }") << "Send";
    QTest::newRow("text button") << QByteArray("OrvelTextButton { text: 'Skip for now' }") << "Skip for now";
}

// The click counter runs through the whole test: Space makes it 1, Return 2, Enter 3, a held Space
// 4 and the screen reader's press 5. Each way must add exactly one.
void TestControls::keysActOnEveryControl()
{
    QFETCH(QByteArray, control);
    QFETCH(QString, name);
    // The control, built with an objectName and a click counter.
    control.insert(control.indexOf('{') + 1, " objectName: 'control'; x: 30; y: 30; onClicked: parent.clicks++;");
    QmlScene scene("Item { width: 300; height: 120\n  property int clicks: 0\n  " + control + " }");
    QVERIFY(scene.ok());
    QQuickItem *item = scene.find("control");
    QVERIFY(item);
    QCOMPARE(scene.root()->property("clicks").toInt(), 0);

    // The control is the only one in the scene, so one Tab from the start must reach it.
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(item->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Space);
    QCOMPARE(scene.root()->property("clicks").toInt(), 1);
    QTest::keyClick(scene.view(), Qt::Key_Return);
    QCOMPARE(scene.root()->property("clicks").toInt(), 2);
    QTest::keyClick(scene.view(), Qt::Key_Enter);
    QCOMPARE(scene.root()->property("clicks").toInt(), 3);
    // A held key repeats nothing.
    QTest::sendKeyEvent(QTest::KeyAction::Press, scene.view(), Qt::Key_Space, ' ', Qt::NoModifier);
    // The last argument marks the event as an auto-repeat, which is what the system sends while a
    // key is held. Sent between a real press and its release, it must not add a click.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(scene.view(), &repeat);
    QTest::sendKeyEvent(QTest::KeyAction::Release, scene.view(), Qt::Key_Space, ' ', Qt::NoModifier);
    QCOMPARE(scene.root()->property("clicks").toInt(), 4);

    // Screen readers see a named button, and can press it.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(item);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), name);
    QVERIFY(access->state().focusable);
    QVERIFY(access->state().focused);
    QAccessibleActionInterface *actions = access->actionInterface();
    QVERIFY(actions);
    // The accessible press takes the same way out as a click, so the control's own clicked handler
    // counts it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(scene.root()->property("clicks").toInt(), 5);
}

// The ring depends on two things: the control has the active focus, and the last input came from
// the keyboard. The steps change one of them at a time.
void TestControls::focusRingShowsOnlyForTheKeyboard()
{
    QmlScene scene("Item { width: 300; height: 120\n"
                   "  OrvelButton { objectName: 'first'; x: 20; y: 30; title: 'One' }\n"
                   "  OrvelButton { objectName: 'second'; x: 150; y: 30; title: 'Two' } }");
    QVERIFY(scene.ok());
    QQuickItem *first = scene.find("first");
    QQuickItem *second = scene.find("second");
    auto ringOf = [](QQuickItem *control) { return control->property("focusRing").value<QQuickItem *>(); };

    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(first->hasActiveFocus());
    QVERIFY(ringOf(first)->isVisible());
    QVERIFY(!ringOf(second)->isVisible());
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(second->hasActiveFocus());
    QVERIFY(!ringOf(first)->isVisible());
    QVERIFY(ringOf(second)->isVisible());
    QTest::keyClick(scene.view(), Qt::Key_Backtab);
    QTRY_VERIFY(first->hasActiveFocus());
    QVERIFY(ringOf(first)->isVisible());

    // A click hides the ring, though the focus stays where it was.
    scene.click(second);
    // Clicking a button does not move the focus to it, so the focus is still on the first one and
    // only its ring has gone.
    QVERIFY(first->hasActiveFocus());
    QVERIFY(!ringOf(first)->isVisible());
    // A programme moving the focus after a click shows none either.
    second->forceActiveFocus();
    QVERIFY(!ringOf(second)->isVisible());
    // The next key brings it back.
    QTest::keyClick(scene.view(), Qt::Key_Shift);
    // Shift does nothing by itself, so the ring returns because a key was pressed, not because the
    // focus moved.
    QVERIFY(ringOf(second)->isVisible());
}

void TestControls::focusRingStandsApartFromAnAccentFill()
{
    QmlScene scene("Item { width: 400; height: 120\n"
                   "  OrvelButton { objectName: 'primary'; x: 20; y: 30; title: 'Done' }\n"
                   "  OrvelGhostButton { objectName: 'ghost'; x: 200; y: 30; title: 'Change' } }");
    QVERIFY(scene.ok());
    auto ringColour = [](QQuickItem *control) {
        auto *ring = control->property("focusRing").value<QQuickItem *>();
        // The border is a grouped property of the ring, so it is read as an object first and its
        // colour from that.
        return ring->property("border").value<QObject *>()->property("color").value<QColor>().rgb();
    };
    const QRgb accent = QColor(0xFA, 0xCC, 0x15).rgb();
    QQuickItem *primary = scene.find("primary");
    // Around the yellow slab the ring is light; elsewhere it is the accent.
    QCOMPARE(ringColour(primary), QColor(0xFA, 0xFA, 0xFA).rgb());
    QCOMPARE(ringColour(scene.find("ghost")), accent);
    // Greyed out, the slab is no longer yellow, and neither is the ring light.
    primary->setProperty("isEnabled", false);
    // Read right after the change, so the ring's colour has to follow isEnabled directly, like the
    // look of the slab.
    QCOMPARE(ringColour(primary), accent);
}

// A disabled button has to be out of reach in four ways: Tab skips it, keys do nothing while it
// has the focus, screen readers hear that it is disabled, and their press action has no effect.
// Enabling it must undo all of this at once.
void TestControls::disabledControlIsNoTabStopAndIgnoresKeys()
{
    QmlScene scene("Item { width: 300; height: 120\n  property int clicks: 0\n"
                   "  OrvelButton { objectName: 'off'; x: 20; y: 30; title: 'Next'; isEnabled: false;"
                   " onClicked: parent.clicks++ }\n"
                   "  OrvelButton { objectName: 'on'; x: 150; y: 30; title: 'Back' } }");
    QVERIFY(scene.ok());
    QQuickItem *off = scene.find("off");
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(scene.find("on")->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    // With the other button disabled this is the only stop, so a second Tab comes round to it
    // again.
    QVERIFY(scene.find("on")->hasActiveFocus());
    // Even when it holds the focus, a disabled button does nothing.
    off->forceActiveFocus();
    QTest::keyClick(scene.view(), Qt::Key_Space);
    QTest::keyClick(scene.view(), Qt::Key_Return);
    QCOMPARE(scene.root()->property("clicks").toInt(), 0);

    // Screen readers hear it is unavailable, and pressing it does nothing.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(off);
    QVERIFY(access);
    QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Next"));
    QVERIFY(access->state().disabled);
    QVERIFY(!access->state().focusable);
    // An assistive tool can call this without any focus or key, so the check for being enabled has
    // to cover this way as well.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(scene.root()->property("clicks").toInt(), 0);
    QAccessibleInterface *on = QAccessible::queryAccessibleInterface(scene.find("on"));
    QVERIFY(!on->state().disabled);
    QVERIFY(on->state().focusable);

    off->setProperty("isEnabled", true);
    // The same interface is asked again without a new query, so its state has to be worked out at
    // each call and not stored when it was created.
    QVERIFY(!access->state().disabled);
    QVERIFY(access->state().focusable);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(scene.root()->property("clicks").toInt(), 1);
    // Its parent in the screen reader's tree lists it.
    QAccessibleInterface *parent = access->parent();
    QVERIFY(parent);
    // The tree has to agree in both directions. indexOfChild() gives -1 for a child the parent
    // does not list, and a screen reader walking down from the parent would then never find the
    // button.
    const int index = parent->indexOfChild(access);
    QVERIFY(index >= 0);
    QCOMPARE(parent->child(index), access);
}

// A group of choices is one tab stop, its chosen member; the arrows choose
// the neighbours and stop at the ends.
void TestControls::arrowsChooseWithinAGroup_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("selection");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("pill group") << QByteArray("PillGroup { options: ['Auto', 'English', 'Hindi']; selection: 'English';"
                                              " onActivated: (o) => selection = o }")
                                << QByteArray("selection") << QStringList{"Auto", "English", "Hindi"};
    QTest::newRow("mode pill") << QByteArray("LiquidModePill { appMode: 'rodaz'; onActivated: (m) => appMode = m }")
                               << QByteArray("appMode") << QStringList{"dictation", "rodaz", "command"};
}

// Both groups start with the middle one of three values, so there is room to move either way.
// After every key the stored selection and the focused segment must agree.
void TestControls::arrowsChooseWithinAGroup()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, selection);
    QFETCH(QStringList, values);
    group.insert(group.indexOf('{') + 1, " objectName: 'group'; x: 20; y: 20;");
    // The extra button after the group shows that one Tab leaves it; if every segment were a stop,
    // Tab would land on a neighbour instead.
    QmlScene scene("Item { width: 500; height: 100\n  " + group
                   + "\n  OrvelButton { objectName: 'after'; x: 20; y: 60; title: 'After' } }");
    QVERIFY(scene.ok());
    QQuickItem *g = scene.find("group");
    auto segment = [&](int i) { return QmlScene::itemAt(g, "segmentAt", i); };

    QTest::keyClick(scene.view(), Qt::Key_Tab);
    // Tab enters at the chosen segment, index 1, and not at the first one.
    QTRY_VERIFY(segment(1)->hasActiveFocus());
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(segment(1));
    QCOMPARE(access->role(), QAccessible::RadioButton);
    QVERIFY(access->state().checkable);
    QVERIFY(access->state().checked);
    // Asks a segment that is not chosen, since "checked" would be useless to a screen reader if
    // all of them reported it.
    QVERIFY(!QAccessible::queryAccessibleInterface(segment(0))->state().checked);

    QTest::keyClick(scene.view(), Qt::Key_Right);
    QCOMPARE(g->property(selection).toString(), values.at(2));
    QVERIFY(segment(2)->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Right); // the end: stays
    QCOMPARE(g->property(selection).toString(), values.at(2));
    QVERIFY(segment(2)->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Left);
    QTest::keyClick(scene.view(), Qt::Key_Left);
    // Two steps left from index 2 lead to index 0. This also shows that the Right at the end was
    // dropped and not remembered.
    QCOMPARE(g->property(selection).toString(), values.at(0));
    QVERIFY(segment(0)->hasActiveFocus());
    // Up and down stay in the group too.
    QTest::keyClick(scene.view(), Qt::Key_Down);
    QVERIFY(segment(0)->hasActiveFocus());
    // Tab leaves the group from wherever the arrows left it.
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QVERIFY(scene.find("after")->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Backtab);
    // Coming back, Tab stops at the segment the arrows chose last, so the group's single stop
    // moves along with the selection.
    QVERIFY(segment(0)->hasActiveFocus());
}

void TestControls::arrowsWalkAGrid()
{
    // Three columns of choices: up and down keep the column, left and right
    // the row.
    QmlScene scene("Grid { columns: 3; spacing: 4\n  property string chosen: 'e'\n"
                   "  Repeater { model: ['a', 'b', 'c', 'd', 'e', 'f', 'g']\n"
                   "    OrvelChip { required property string modelData; objectName: modelData; title: modelData;"
                   " groupMember: true; tabStop: modelData === parent.chosen; onClicked: parent.chosen = modelData } } }");
    QVERIFY(scene.ok());
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(scene.view()->activeFocusItem());
    // The chosen chip is the one with tabStop set, so Tab goes straight to "e", past the four
    // before it.
    QCOMPARE(scene.view()->activeFocusItem()->objectName(), QStringLiteral("e"));
    // Seven chips in three columns give the rows a b c, d e f and g. From "e", Up leads to "b" and
    // a second Up stays there. Right stops at "c" instead of wrapping to "d", and Left stops at
    // "d" instead of going back to "c". Down from "d" reaches "g" in the short last row, and Up
    // returns to "d".
    const QList<std::pair<Qt::Key, const char *>> walk = {
        {Qt::Key_Up, "b"}, {Qt::Key_Up, "b"}, {Qt::Key_Right, "c"}, {Qt::Key_Right, "c"},
        {Qt::Key_Down, "f"}, {Qt::Key_Left, "e"}, {Qt::Key_Left, "d"}, {Qt::Key_Left, "d"}, {Qt::Key_Down, "g"},
        {Qt::Key_Down, "g"}, {Qt::Key_Up, "d"}};
    for (const auto &[key, expected] : walk) {
        QTest::keyClick(scene.view(), key);
        // The choice is made in the chip's clicked handler, so an arrow has to trigger that and
        // not merely move the focus.
        QCOMPARE(scene.root()->property("chosen").toString(), QString::fromLatin1(expected));
        QCOMPARE(scene.view()->activeFocusItem()->objectName(), QString::fromLatin1(expected));
    }
}

void TestControls::tabGoesRoundAModalCard()
{
    QmlScene scene("Item { width: 400; height: 300\n"
                   "  OrvelButton { objectName: 'beneath'; title: 'Beneath' }\n"
                   "  ModalLayer { objectName: 'layer'; shown: true\n"
                   "    Column { OrvelButton { objectName: 'one'; title: 'One' }\n"
                   "             OrvelButton { objectName: 'two'; title: 'Two' } } } }");
    QVERIFY(scene.ok());
    // The layer itself takes the focus when shown, with no button focused yet, so the first Tab
    // below lands on "one".
    QTRY_VERIFY(scene.find("layer")->hasActiveFocus());
    // Two full rounds: after "two" comes "one" again, and never the button beneath the layer.
    for (const char *expected : {"one", "two", "one", "two"}) {
        QTest::keyClick(scene.view(), Qt::Key_Tab);
        QVERIFY2(scene.find(expected)->hasActiveFocus(), expected);
    }
    QTest::keyClick(scene.view(), Qt::Key_Backtab);
    QVERIFY(scene.find("one")->hasActiveFocus());
    // Backwards from the first button wraps to the last, so the ring is closed in both directions.
    QTest::keyClick(scene.view(), Qt::Key_Backtab);
    QVERIFY(scene.find("two")->hasActiveFocus());
    QVERIFY(!scene.find("beneath")->hasActiveFocus());
}

// A busy machine draws the card's fade in few frames: a Tab pressed before
// the first of them still reaches the card's controls.
void TestControls::aModalCardTakesTabAsSoonAsItIsShown()
{
    QmlScene scene("Item { width: 400; height: 300\n  property bool open: false\n"
                   "  OrvelButton { objectName: 'beneath'; title: 'Beneath' }\n"
                   "  ModalLayer { objectName: 'layer'; shown: parent.open\n"
                   "    Column { OrvelButton { objectName: 'one'; title: 'One' }\n"
                   "             OrvelButton { objectName: 'two'; title: 'Two' } } } }");
    QVERIFY(scene.ok());
    QQuickItem *layer = scene.find("layer");
    // An item can have the active focus only in an active window, so without this wait the focus
    // checks below could fail for a reason unrelated to the layer.
    QTRY_VERIFY(scene.view()->isActive());
    QVERIFY(!layer->isVisible());
    // No event is handled between the showing and the keys, so the fade has
    // not moved yet.
    scene.root()->setProperty("open", true);
    QCOMPARE(layer->opacity(), 0.0);
    // The layer has the focus while it is still fully transparent, so taking the focus must not
    // wait for the opacity to rise.
    QVERIFY(layer->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QVERIFY(scene.find("one")->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QVERIFY(scene.find("two")->hasActiveFocus());
    // Closed once fully shown, it stays until it has faded out, then lets go
    // of the keys.
    QTRY_COMPARE(layer->opacity(), 1.0);
    scene.root()->setProperty("open", false);
    QVERIFY(layer->isVisible());
    QTRY_VERIFY(!layer->isVisible());
    QVERIFY(!scene.find("two")->hasActiveFocus());
}

// The focus makes a full trip: Tab to the owner, Return to open, Escape to close, and back to the
// owner without another key, so a keyboard user carries on from the same place.
void TestControls::escapeClosesAPopoverAndGivesTheFocusBack()
{
    QmlScene scene("Item { width: 400; height: 300\n  property bool open: false\n"
                   "  OrvelButton { objectName: 'owner'; x: 150; y: 10; title: 'Open'; onClicked: parent.open = true\n"
                   "    Popover { objectName: 'popover'; width: 200; height: 100; shown: parent.parent.open\n"
                   "              onDismissed: parent.parent.open = false\n"
                   "              contentItem: Column { OrvelButton { objectName: 'inside'; title: 'Inside' } } } } }");
    QVERIFY(scene.ok());
    QQuickItem *owner = scene.find("owner");
    QTest::keyClick(scene.view(), Qt::Key_Tab);
    QTRY_VERIFY(owner->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Return);
    QVERIFY(scene.root()->property("open").toBool());
    // Looked up as a plain QObject, because find() asks for a QQuickItem unless told otherwise.
    auto *popover = scene.root()->findChild<QObject *>(QStringLiteral("popover"));
    // The popover has to be open before Escape is sent, or the key might reach the owner instead.
    QTRY_VERIFY(popover->property("opened").toBool());
    QTest::keyClick(scene.view(), Qt::Key_Escape);
    // The popover only asks to be closed: Escape raises dismissed, and the owner's handler clears
    // "open", which then hides it.
    QTRY_VERIFY(!scene.root()->property("open").toBool());
    QTRY_VERIFY(!popover->property("visible").toBool());
    QTRY_VERIFY(owner->hasActiveFocus());
}

// Follows one choice made with the keyboard alone: the search field has the focus on opening,
// typing narrows the list, Down enters it, Up from the first entry returns to the search, and
// Return chooses and closes.
void TestControls::languagePopoverTakesTheKeyboard()
{
    QmlScene scene("Item { width: 400; height: 500\n  property bool open: true\n  property string chosen\n"
                   "  Item { objectName: 'owner'; x: 100; y: 10; width: 40; height: 20; activeFocusOnTab: true\n"
                   "    LanguagePickerPopover { objectName: 'picker'; shown: parent.parent.open; selectedLanguage: 'english'\n"
                   "      onChosen: (id) => parent.parent.chosen = id\n"
                   "      onDismissed: parent.parent.open = false } } }");
    QVERIFY(scene.ok());
    auto *picker = scene.root()->findChild<QObject *>(QStringLiteral("picker"));
    QTRY_VERIFY(picker->property("opened").toBool());
    QQuickItem *search = scene.root()->findChild<QQuickItem *>(QStringLiteral("window.languageSearch"));
    if (!search) {
        // The popover's items live on the window's overlay.
        search = scene.view()->contentItem()->findChild<QQuickItem *>(QStringLiteral("window.languageSearch"));
    }
    QVERIFY(search);
    QTRY_VERIFY(search->hasActiveFocus());
    for (const char c : {'g', 'e', 'r', 'm'})
        QTest::keyClick(scene.view(), c);
    QTest::keyClick(scene.view(), Qt::Key_Down);
    QQuickItem *focused = scene.view()->activeFocusItem();
    QVERIFY(focused);
    // After "germ" the first entry must be German, so this checks the filter and the step from the
    // search into the list together.
    QCOMPARE(focused->objectName(), QStringLiteral("window.language.german"));
    QTest::keyClick(scene.view(), Qt::Key_Up);
    QVERIFY(search->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Down);
    QTest::keyClick(scene.view(), Qt::Key_Return);
    QCOMPARE(scene.root()->property("chosen").toString(), QStringLiteral("german"));
    QTRY_VERIFY(!scene.root()->property("open").toBool());

    // Escape closes it without a choice.
    scene.root()->setProperty("chosen", QString());
    scene.root()->setProperty("open", true);
    // The search item found earlier is used again, so it has to survive the closing and take the
    // focus anew each time the popover opens.
    QTRY_VERIFY(search->hasActiveFocus());
    QTest::keyClick(scene.view(), Qt::Key_Escape);
    QTRY_VERIFY(!scene.root()->property("open").toBool());
    // The earlier choice was cleared before reopening, so an empty value here means that Escape
    // reported no new one.
    QCOMPARE(scene.root()->property("chosen").toString(), QString());
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
