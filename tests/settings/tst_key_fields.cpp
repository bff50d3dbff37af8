// Every API key field of the settings page as the user sees it: a stored key
// comes in masked (dots and its last three characters) and no eye button
// reveals it; a key being typed is dots until revealed, and once stored it
// comes back masked.

#include "../design/QmlScene.h"
#include "StateFixture.h"
#include "QuickItems.h"

#include <QTest>

#include <optional>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

const QString kDots = QString(8, QChar(0x2022));

const QByteArray kScene = "Item { width: 1100; height: 720\n"
                          "  property QtObject fixture\n"
                          "  SettingsPage { anchors.fill: parent; appState: fixture.appState } }";

using Setter = void (AppState::*)(const QString &);
using Getter = QString (AppState::*)() const;

struct Field {
    SettingsTab tab;
    std::optional<LLMProvider> provider;
    const char *section; // the Rodaz pill to choose first, or none
    const char *name;
    Setter store;
    Getter stored;
};

} // namespace

class PageFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AppState *appState MEMBER appState CONSTANT)

public:
    StateFixture states;
    AppState *appState = states.make();
};

Q_DECLARE_METATYPE(Field)

class KeyFieldsTest : public QObject
{
    Q_OBJECT

private:
    // The page as it comes on screen, and the field's parts.
    struct Page {
        std::unique_ptr<QmlScene> scene;
        QQuickItem *field = nullptr;
        QQuickItem *input = nullptr;
        QQuickItem *eye = nullptr;
    };

    void open(PageFixture &fixture, const Field &field, Page *page)
    {
        fixture.appState->setSettingsTab(field.tab);
        if (field.provider)
            fixture.appState->setSelectedLLMProvider(*field.provider);
        page->scene = std::make_unique<QmlScene>(kScene, &fixture);
        QVERIFY(page->scene->ok());
        if (field.section) {
            QQuickItem *pill = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((pill = findItem(page->scene->root(), field.section)) != nullptr, 5000);
            page->scene->click(pill);
        }
        auto visible = [page, &field] {
            page->field = findItem(page->scene->root(), field.name);
            return page->field && page->field->isVisible();
        };
        QTRY_VERIFY_WITH_TIMEOUT(visible(), 5000);
        page->input = findItem(page->field, "keyField.input");
        page->eye = findItem(page->field, "keyField.reveal");
        QVERIFY(page->input && page->eye);
    }

    static void type(QWindow *window, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    static QString shown(const Page &page) { return page.input->property("displayText").toString(); }

    // The eye as a user works it: a click where it is, if it shows at all.
    static void pressEye(const Page &page)
    {
        if (page.eye->isVisible())
            page.scene->click(page.eye);
    }

private Q_SLOTS:
    void everyKeyFieldMasksTheStoredKey_data()
    {
        QTest::addColumn<Field>("field");
        QTest::newRow("Groq, Model page") << Field{SettingsTab::model, std::nullopt, nullptr, "settings.groqKeyField",
                                                   &AppState::setGroqKey, &AppState::groqKey};
        QTest::newRow("OpenAI, Rodaz page") << Field{SettingsTab::rodaz, LLMProvider::openai, nullptr,
                                                     "settings.rodaz.keyField", &AppState::setOpenAIKey,
                                                     &AppState::openAIKey};
        QTest::newRow("Anthropic, Rodaz page") << Field{SettingsTab::rodaz, LLMProvider::anthropic, nullptr,
                                                        "settings.rodaz.keyField", &AppState::setAnthropicKey,
                                                        &AppState::anthropicKey};
        QTest::newRow("OpenRouter, Rodaz page") << Field{SettingsTab::rodaz, LLMProvider::openrouter, nullptr,
                                                         "settings.rodaz.keyField", &AppState::setOpenRouterKey,
                                                         &AppState::openRouterKey};
        QTest::newRow("ElevenLabs, Rodaz › Voice") << Field{SettingsTab::rodaz, std::nullopt,
                                                            "settings.rodaz.section.voice",
                                                            "settings.rodaz.elevenLabsKey",
                                                            &AppState::setElevenLabsKey, &AppState::elevenLabsKey};
    }

    void everyKeyFieldMasksTheStoredKey()
    {
        QFETCH(Field, field);
        PageFixture fixture;
        AppState *state = fixture.appState;
        (state->*field.store)(QStringLiteral("secret-stored-KEY789"));

        {
            Page page;
            open(fixture, field, &page);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(shown(page), kDots + "789");
            // The eye offers nothing for a stored key, and a press reveals nothing.
            QVERIFY(!page.eye->isVisible());
            QMetaObject::invokeMethod(page.eye, "activate");
            QCOMPARE(shown(page), kDots + "789");
            QCOMPARE((state->*field.stored)(), QStringLiteral("secret-stored-KEY789"));

            // A key typed now is dots until the eye reveals it.
            page.input->forceActiveFocus();
            QTest::keySequence(page.scene->view(), QKeySequence::SelectAll);
            type(page.scene->view(), QStringLiteral("typed-KEY456"));
            QCOMPARE(shown(page), QString(12, QChar(0x2022)));
            QTRY_VERIFY(page.eye->isVisible());
            pressEye(page);
            QTRY_COMPARE(shown(page), QStringLiteral("typed-KEY456"));
            pressEye(page);
            QTRY_COMPARE(shown(page), QString(12, QChar(0x2022)));
            QTest::keyClick(page.scene->view(), Qt::Key_Return);
            QTRY_COMPARE((state->*field.stored)(), QStringLiteral("typed-KEY456"));
        }

        // Shown again, the new key is stored and masked.
        Page again;
        open(fixture, field, &again);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shown(again), kDots + "456");
        QVERIFY(!again.eye->isVisible());
        QCOMPARE((state->*field.stored)(), QStringLiteral("typed-KEY456"));
    }
};

QTEST_MAIN(KeyFieldsTest)
#include "tst_key_fields.moc"
