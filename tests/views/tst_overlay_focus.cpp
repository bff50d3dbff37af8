// The overlays on a real X display: the pill never takes the keyboard focus
// from the application the user types in, its stop and Copy buttons take
// clicks (the bubble's over its whole card, also after a dictation), and the
// mode picker takes the keys while open, closes on a click in another
// application but not on its own card, and gives the focus back when it
// closes. A witness window stands for that application.

#include "OverlayFakes.h"
#include "StateFixture.h"
#include "UserKeyboard.h"
#include "WitnessProcess.h"
#include "Models/AppState.h"
#include "Platform/OverlayWindowSupport.h"
#include "Platform/SyntheticInput.h"
#include "Views/Overlays/FloatingPillController.h"
#include "Views/Overlays/ModePickerController.h"
#include "Views/Overlays/OverlayWindow.h"

#include <QCryptographicHash>
#include <QQuickItem>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cmath>
#include <functional>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

using PillState = FloatingPillController::PillState;

namespace {

class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, int *count)
        : m_type(type)
        , m_count(count)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

// A mode picker over fresh state, in the given mode, shown.
struct ShownPicker {
    explicit ShownPicker(AppMode mode = AppMode::dictation)
    {
        state->setAppMode(mode);
        picker.setAppState(state);
        picker.speak = [this](const QString &phrase) { spoken.append(phrase); };
        picker.show();
    }
    OverlayWindow *window() const { return dynamic_cast<OverlayWindow *>(picker.window()); }

    StateFixture fixture;
    AppState *state = fixture.make();
    ModePickerController picker;
    QStringList spoken;
};

} // namespace

class TestOverlayFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void pillLeavesTheFocusWhereItWas();
    void bubbleFitsItsText_data();
    void bubbleFitsItsText();
    void pickerTakesTheKeysAndGivesTheFocusBack();
    void escapeClosesThePickerWithoutAChange();
    void stopButtonTakesAClickWithoutTheFocus();
    void copyPutsTheTextOnTheClipboard();
    void bubbleAfterADictationTakesThePointerOverItsWholeCard();
    void clickingAnotherWindowCancels();
    void clicksOnThePickerStayWithIt();

private:

    static OverlayWindow *windowOf(OverlaySurface *surface) { return dynamic_cast<OverlayWindow *>(surface); }
    void clickOn(OverlayWindow *window, const char *objectName);
    static QQuickItem *itemNamed(OverlayWindow *window, const char *objectName);
    // The clipboard as the witness reads it holds exactly `text`.
    bool witnessClipboardHolds(const QString &text);
    quint64 focus() const { return OverlayWindowSupport::focusedWindow(); }

    WitnessProcess m_witness;
    UserKeyboard m_user;
};

void TestOverlayFocus::initTestCase()
{
    QVERIFY2(m_witness.start(), qPrintable(m_witness.log()));
    QVERIFY(m_user.isOpen());
}

void TestOverlayFocus::init()
{
    m_witness.send(QStringLiteral("focus"));
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QVERIFY(m_witness.clearEditor());
    QTRY_VERIFY(m_witness.text().isEmpty());
}

QQuickItem *TestOverlayFocus::itemNamed(OverlayWindow *window, const char *objectName)
{
    if (!window->rootObject())
        return nullptr;
    // Through the visual tree: a Repeater's rows are not its QObject children.
    const QString name = QString::fromLatin1(objectName);
    std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = find(child))
                return found;
        }
        return nullptr;
    };
    return find(window->rootObject());
}

void TestOverlayFocus::clickOn(OverlayWindow *window, const char *objectName)
{
    QVERIFY2(window->rootObject(), "the view did not load");
    QQuickItem *item = itemNamed(window, objectName);
    QVERIFY2(item, objectName);
    QTRY_VERIFY(item->isVisible() && item->width() > 0);
    const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
    QVERIFY(SyntheticInput::shared().click(centre, SyntheticInput::MouseButton::left, 1));
}

bool TestOverlayFocus::witnessClipboardHolds(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QString expected = QStringLiteral("%1 %2").arg(bytes.size()).arg(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    return QTest::qWaitFor(
        [&] {
            m_witness.requestClipboard();
            if (!QTest::qWaitFor([&] { return m_witness.clipboardDumped(); }, 2000))
                return false;
            return m_witness.clipboard().value(QStringLiteral("text/plain")) == expected;
        },
        10000);
}

void TestOverlayFocus::pillLeavesTheFocusWhereItWas()
{
    FloatingPillController pill;
    pill.prewarm();
    pill.show(PillState::recording());
    OverlayWindow *window = windowOf(pill.window());
    QVERIFY(window);
    QTRY_VERIFY(window->isExposed());
    QCOMPARE(window->geometry(), QRect(720 - 210, 900 - 40 - 120, 420, 120));

    // The user's own keys and the dictated text go to the witness.
    m_user.tap(QStringLiteral("a"));
    m_user.tap(QStringLiteral("b"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("ab"));
    QVERIFY(SyntheticInput::shared().typeText(QStringLiteral(" hello")));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("ab hello"));
    QCOMPARE(focus(), quint64(m_witness.window()));

    // Every state of a dictation, and the result bubble.
    pill.show(PillState::processing());
    pill.showDone(QStringLiteral("ab hello"));
    QTRY_VERIFY(window->isExposed());
    QTest::qWait(200);
    QCOMPARE(focus(), quint64(m_witness.window()));
    m_user.tap(QStringLiteral("c"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("ab helloc"));
}

void TestOverlayFocus::stopButtonTakesAClickWithoutTheFocus()
{
    FloatingPillController pill;
    int stops = 0;
    pill.onStop = [&stops] { ++stops; };
    pill.show(PillState::rodazThinking());
    OverlayWindow *window = windowOf(pill.window());
    QTRY_VERIFY(window->isExposed());
    clickOn(window, "stopButton");
    QTRY_COMPARE(stops, 1);
    QCOMPARE(focus(), quint64(m_witness.window()));
    m_user.tap(QStringLiteral("x"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("x"));
}

void TestOverlayFocus::copyPutsTheTextOnTheClipboard()
{
    FloatingPillController pill;
    const QString text = QStringLiteral("Exact text, caf\u00e9 \U0001F600\n  with a second line ");
    pill.showDone(text);
    OverlayWindow *window = windowOf(pill.window());
    QTRY_VERIFY(window->isExposed());
    pill.setIsHoveringDone(true); // keep it up while the test clicks
    clickOn(window, "copyButton");
    QVERIFY(witnessClipboardHolds(text));
    QCOMPARE(focus(), quint64(m_witness.window()));
}

// A dictation shows the pill first (its stop button takes clicks while the
// text is transcribed), then grows the window into the wider result bubble:
// the whole card takes the pointer, the Copy button at its right end too.
void TestOverlayFocus::bubbleAfterADictationTakesThePointerOverItsWholeCard()
{
    ManualOverlayClock clock;
    FloatingPillController pill(nullptr, nullptr, &clock);
    pill.prewarm();
    pill.show(PillState::recording());
    OverlayWindow *window = windowOf(pill.window());
    QVERIFY(window);
    QTRY_VERIFY(window->isExposed());
    pill.show(PillState::processing());
    QVERIFY(!window->ignoresMouseEvents());
    const QString text = QStringLiteral("Dictated words, ready to copy.");
    pill.showDone(text);
    QTRY_COMPARE(window->width(), FloatingPillController::kBubbleWidth);
    QQuickItem *copy = itemNamed(window, "copyButton");
    QVERIFY(copy);
    QTRY_VERIFY(copy->isVisible() && copy->width() > 0);
    const QPointF copyCentre = copy->mapToGlobal(QPointF(copy->width() / 2, copy->height() / 2));
    // Far right of where the pill was.
    QVERIFY(copyCentre.x() > window->x() + FloatingPillController::kPillSize.width());

    // The pointer resting on the card's right part holds it past its time.
    QVERIFY(SyntheticInput::shared().moveMouse(copyCentre));
    QTRY_VERIFY(pill.isHoveringDone());
    clock.advance(FloatingPillController::kDoneHideMs + FloatingPillController::kFadeOutMs);
    QCOMPARE(pill.state().kind, PillState::Kind::done);
    QVERIFY(window->isVisible());

    clickOn(window, "copyButton");
    QVERIFY(witnessClipboardHolds(text));
    QCOMPARE(focus(), quint64(m_witness.window()));

    // Leaving it hides it.
    QVERIFY(SyntheticInput::shared().moveMouse(QPointF(5, 5)));
    QTRY_VERIFY(!pill.isHoveringDone());
    clock.advance(FloatingPillController::kFadeOutMs);
    QCOMPARE(pill.state().kind, PillState::Kind::idle);
    QTRY_VERIFY(!window->isVisible());
}

void TestOverlayFocus::bubbleFitsItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clamped");
    QTest::newRow("one line") << QStringLiteral("Short and sweet.") << false;
    QTest::newRow("a few wrapped lines")
        << QStringLiteral("Let's meet on Thursday at ten and go through the draft together, then send the "
                          "notes to everyone who could not make it, with the slides attached.")
        << false;
    QTest::newRow("a word longer than a line") << QStringLiteral("x").repeated(160) + QStringLiteral(" end") << false;
    QTest::newRow("more than twelve lines") << QStringLiteral("Sentence after sentence goes on. ").repeated(60)
                                             << true;
}

void TestOverlayFocus::bubbleFitsItsText()
{
    QFETCH(QString, text);
    QFETCH(bool, clamped);
    FloatingPillController pill;
    pill.showDone(text);
    pill.setIsHoveringDone(true);
    OverlayWindow *window = windowOf(pill.window());
    QTRY_VERIFY(window->isExposed());
    auto *shown = window->rootObject()->findChild<QQuickItem *>(QStringLiteral("doneText"));
    QVERIFY(shown);
    QTRY_VERIFY(shown->height() > 0);

    // The window is the drawn text's height plus the card's fixed parts
    // (104 points and 4 of slack), or twelve lines at most.
    const int maximum = FloatingPillController::doneBubbleHeight(1e6, FloatingPillController::textLineHeight());
    if (clamped) {
        QCOMPARE(window->height(), maximum);
        QCOMPARE(shown->property("lineCount").toInt(), 12);
    } else {
        QVERIFY(window->height() < maximum);
        QVERIFY2(qAbs(window->height() - (std::ceil(shown->implicitHeight()) + 108)) <= 1,
                 qPrintable(QStringLiteral("window %1, text %2").arg(window->height()).arg(shown->implicitHeight())));
    }
}

void TestOverlayFocus::pickerTakesTheKeysAndGivesTheFocusBack()
{
    ShownPicker shown;
    ModePickerController &picker = shown.picker;
    AppState *state = shown.state;
    OverlayWindow *window = shown.window();
    QVERIFY(window);
    QTRY_VERIFY(window->isExposed());
    QTRY_COMPARE(focus(), quint64(window->winId()));

    m_user.tap(QStringLiteral("Down"));
    QTRY_COMPARE(picker.selectedIndex(), 1);
    m_user.tap(QStringLiteral("Tab"));
    QTRY_COMPARE(picker.selectedIndex(), 2);
    // Both ends wrap around.
    m_user.tap(QStringLiteral("Down"));
    QTRY_COMPARE(picker.selectedIndex(), 0);
    m_user.tap(QStringLiteral("Up"));
    QTRY_COMPARE(picker.selectedIndex(), 2);
    m_user.tap(QStringLiteral("Up"));
    QTRY_COMPARE(picker.selectedIndex(), 1);
    m_user.tap(QStringLiteral("Return"));
    QTRY_COMPARE(state->appMode(), AppMode::rodaz);
    QVERIFY(!picker.isVisible());
    QCOMPARE(shown.spoken, QStringList{QStringLiteral("Rodaz mode activated")});

    // The next dictation types where the user was.
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    QTRY_VERIFY(!window->isVisible());
    m_user.tap(QStringLiteral("z"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("z"));
}

void TestOverlayFocus::escapeClosesThePickerWithoutAChange()
{
    ShownPicker shown(AppMode::command);
    ModePickerController &picker = shown.picker;
    AppState *state = shown.state;
    QTRY_COMPARE(focus(), quint64(shown.window()->winId()));
    QCOMPARE(picker.selectedIndex(), 2);
    m_user.tap(QStringLiteral("Down"));
    m_user.tap(QStringLiteral("Escape"));
    QTRY_VERIFY(!picker.isVisible());
    QCOMPARE(state->appMode(), AppMode::command);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    // Keys typed while it was open never reached the witness.
    QVERIFY(m_witness.text().isEmpty());
}

// Without a compositor there is no veil over the screen: a click on another
// window closes the picker as Escape does.
void TestOverlayFocus::clickingAnotherWindowCancels()
{
    ShownPicker shown;
    ModePickerController &picker = shown.picker;
    AppState *state = shown.state;
    OverlayWindow *window = shown.window();
    QTRY_COMPARE(focus(), quint64(window->winId()));
    m_user.tap(QStringLiteral("Down"));
    m_user.tap(QStringLiteral("Down"));
    QTRY_COMPARE(picker.selectedIndex(), 2);

    // The witness sits at (100, 100), away from the centred card.
    QVERIFY(SyntheticInput::shared().click(QPointF(150, 150), SyntheticInput::MouseButton::left, 1));
    QTRY_VERIFY(!picker.isVisible());
    QCOMPARE(state->appMode(), AppMode::dictation);
    QVERIFY(shown.spoken.isEmpty());
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
    m_user.tap(QStringLiteral("z"));
    QTRY_COMPARE(m_witness.text(), QStringLiteral("z"));
}

void TestOverlayFocus::clicksOnThePickerStayWithIt()
{
    ShownPicker shown;
    ModePickerController &picker = shown.picker;
    AppState *state = shown.state;
    OverlayWindow *window = shown.window();
    QTRY_COMPARE(focus(), quint64(window->winId()));

    // A click on the card's own header is the picker's, not another
    // application's: it confirms nothing, and the row clicked next still
    // chooses its mode. The display reports the press to the picker's watch
    // before it sends the window its release, so once the window has the
    // release, one more turn of the event loop has the watch's report too.
    int releases = 0;
    EventCounter counter(QEvent::MouseButtonRelease, &releases);
    window->installEventFilter(&counter);
    clickOn(window, "pickerHeader");
    QTRY_COMPARE(releases, 1);
    QCoreApplication::processEvents();
    QVERIFY(picker.isVisible());
    clickOn(window, "modeRow1");
    QTRY_VERIFY(!picker.isVisible());
    QCOMPARE(state->appMode(), AppMode::rodaz);
    QTRY_COMPARE(focus(), quint64(m_witness.window()));
}

QTEST_MAIN(TestOverlayFocus)
#include "tst_overlay_focus.moc"
