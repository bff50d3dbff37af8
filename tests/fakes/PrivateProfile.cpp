// Every test runs on folders of its own. Under CTest the rig gives each run
// fresh HOME and XDG folders; a test started by hand gets temporary ones
// here, before main(), so that no test ever reads or writes the user's real
// settings, store or keys. Compiled into every test executable.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

struct PrivateProfile {
    PrivateProfile()
    {
        if (qEnvironmentVariableIsSet("ORVEL_RIG_DIR"))
            return;
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvel-test-profile.XXXXXX"));
        if (!dir->isValid())
            qFatal("Cannot make a private profile for the test");
        const QString root = dir->path();
        const char *folders[][2] = {{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_DATA_HOME", "data"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_RUNTIME_DIR", "run"}};
        for (const auto &[variable, name] : folders) {
            const QString path = root + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(variable, QFile::encodeName(path));
        }
    }

    std::unique_ptr<QTemporaryDir> dir;
};

const PrivateProfile profile;

} // namespace
