// No session bus at all: no Secret Service can answer.
#include "Models/AppState.h"
#include "Platform/KeychainSecretStore.h"

#include <QtTest>

class TestKeychainUnavailable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a keychain a key still works for the running session, the error text is set, and the
    // key does not fall back into the settings file.
    void keysStayInMemoryAndTheUserIsTold()
    {
        // With a bus address set, a real service might answer and the test would prove nothing.
        QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
        QCoreApplication::setOrganizationName("Orvel");
        QCoreApplication::setApplicationName("Orvel");
        KeychainSecretStore secrets;
        auto settings = AppState::openUserSettings();
        {
            // Registered before the constructor that logs it; the test fails if the message does
            // not come.
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[AppState\\] No keychain answers"));
            AppState state(settings.get(), &secrets);
            QVERIFY(!state.keychainError().isEmpty());
            state.setGroqKey("gsk-in-memory-only");
            QCOMPARE(state.activeAPIKey(), QStringLiteral("gsk-in-memory-only"));
            QTest::qWait(200); // let the failed write come back
        }
        // Pending settings are written out first, so the search covers all that would be stored.
        settings->sync();
        QFile file(settings->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("gsk-in-memory-only"));
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychain_unavailable.moc"
