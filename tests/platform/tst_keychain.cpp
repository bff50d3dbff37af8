// Against a real Secret Service (gnome-keyring on a fresh folder).
#include "Models/AppState.h"
#include "Platform/KeychainSecretStore.h"

#include <QtTest>

// Each test opens the same user settings file through AppState and pairs it with a
// KeychainSecretStore, then checks both sides: what the keychain holds and what the file on disk
// says.
class TestKeychain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void storedKeyComesBackAfterRestart();
    void legacyKeyIsMovedOutOfTheSettingsFile();
    void emptiedKeyRemovesTheItem();

private:
    static QString confText();
    static std::unique_ptr<QSettings> openSettings() { return AppState::openUserSettings(); }
};

// The names decide where the user settings file lies, so they are set before a test opens it.
void TestKeychain::init()
{
    QCoreApplication::setOrganizationName("Orvel");
    QCoreApplication::setApplicationName("Orvel");
}

// Reads the raw file, not QSettings, to see what is really on disk. A file that cannot be opened
// gives an empty string.
QString TestKeychain::confText()
{
    QFile file(openSettings()->fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestKeychain::storedKeyComesBackAfterRestart()
{
    KeychainSecretStore secrets;
    {
        auto settings = openSettings();
        AppState state(settings.get(), &secrets);
        QVERIFY(state.keychainError().isEmpty());
        state.setElevenLabsKey("xi-restart-secret");
        state.setAppMode(AppMode::command);
        // The key reaches the keychain some time after the setter returns. Leaving the block then
        // destroys the state and its settings, which stands for the restart.
        QTRY_COMPARE(secrets.read("elevenLabsKey").value, QStringLiteral("xi-restart-secret"));
    }
    auto settings = openSettings();
    AppState state(settings.get(), &secrets);
    QCOMPARE(state.elevenLabsKey(), QStringLiteral("xi-restart-secret"));
    QCOMPARE(state.appMode(), AppMode::command);
    QVERIFY(!confText().contains("xi-restart-secret"));
    QCOMPARE(settings->fileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvel/Orvel.conf");
    // The settings file is the user's alone.
    QCOMPARE(QFile::permissions(settings->fileName()) & 0x0077, QFileDevice::Permissions());
}

void TestKeychain::legacyKeyIsMovedOutOfTheSettingsFile()
{
    {
        auto settings = openSettings();
        // Closing this scope writes the plain key to disk before AppState opens the file.
        settings->setValue("groqKey", "gsk-legacy-secret");
    }
    QVERIFY(confText().contains("gsk-legacy-secret"));
    KeychainSecretStore secrets;
    auto settings = openSettings();
    AppState state(settings.get(), &secrets);
    QCOMPARE(state.groqKey(), QStringLiteral("gsk-legacy-secret"));
    QTRY_VERIFY(!confText().contains("gsk-legacy-secret"));
    QCOMPARE(secrets.read("groqKey").value, QStringLiteral("gsk-legacy-secret"));
}

void TestKeychain::emptiedKeyRemovesTheItem()
{
    KeychainSecretStore secrets;
    auto settings = openSettings();
    AppState state(settings.get(), &secrets);
    state.setOpenAIKey("sk-remove-me");
    // Waits for the item to exist first; otherwise notFound below could hold simply because
    // nothing had been stored yet.
    QTRY_COMPARE(secrets.read("openAIKey").status, SecretStore::Status::ok);
    state.setOpenAIKey("");
    QTRY_COMPARE(secrets.read("openAIKey").status, SecretStore::Status::notFound);
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
