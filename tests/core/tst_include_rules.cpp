// The source folders are layers: a lower one never includes a higher one, and
// X11 stays inside Platform/x11/. The rules are read from the sources
// themselves, so a new file that breaks them fails here with its name and line.

#include "SourceTree.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both fields are plain prefixes of paths relative to src/, so "Services/" also covers
// Services/Net/A.cpp, and the closing slash keeps a folder whose name merely starts the same from
// matching. A folder without an entry, such as App/, may include any layer.
struct Rule
{
    QString folder;          // files under this folder of src/ ...
    QStringList forbidden;   // ... may not include a path starting with one of these
};

// Quoted project includes are "Layer/...", system ones <...>.
const QList<Rule> kRules = {
    {QStringLiteral("Core/"),
     {QStringLiteral("App/"), QStringLiteral("Models/"), QStringLiteral("Services/"),
      QStringLiteral("Platform/"), QStringLiteral("Views/"), QStringLiteral("Design/")}},
    {QStringLiteral("Models/"),
     {QStringLiteral("App/"), QStringLiteral("Services/"), QStringLiteral("Platform/"),
      QStringLiteral("Views/"), QStringLiteral("Design/")}},
    {QStringLiteral("Services/"), {QStringLiteral("App/"), QStringLiteral("Views/"), QStringLiteral("Platform/x11/")}},
    {QStringLiteral("Platform/"),
     {QStringLiteral("App/"), QStringLiteral("Services/"), QStringLiteral("Views/")}},
    {QStringLiteral("Views/"), {QStringLiteral("App/")}},
    {QStringLiteral("Design/"), {QStringLiteral("App/")}},
};

// Compared only with angle-bracket includes; a quoted "Platform/x11/..." path is judged by kRules
// instead.
const QStringList kX11Headers = {QStringLiteral("X11/"), QStringLiteral("xcb/")};

// Every broken rule as "file:line: include", in file order.
QStringList violations(const QString &srcRoot)
{
    // Group 1 is the opening delimiter and group 2 the path. Spaces around the # are allowed, so
    // "# include" counts too, while the anchor at the line start passes over an include behind a
    // // comment.
    static const QRegularExpression includeLine(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QStringList found;
    const QStringList files = SourceTree::files(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")});
    for (const QString &path : files) {
        // Rule folders are matched from the start of this path, so it has to be relative to the
        // root given, be that the real src/ or a temporary tree.
        const QString rel = QDir(srcRoot).relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // An unreadable file becomes a finding, so the test fails instead of passing over a
            // file it never checked.
            found << rel + QStringLiteral(": cannot be read");
            continue;
        }
        int lineNo = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNo;
            const auto m = includeLine.match(line);
            if (!m.hasMatch())
                continue;
            const bool quoted = m.captured(1) == QLatin1String("\"");
            const QString target = m.captured(2);
            // The last space-separated piece of the match is the path with its delimiters, so
            // Core/A.h with # include "Models/B.h" on its first line gives Core/A.h:1: #include
            // "Models/B.h".
            const QString where = QStringLiteral("%1:%2: #include %3")
                                      .arg(rel).arg(lineNo).arg(m.captured(0).section(QLatin1Char(' '), -1).trimmed());
            // Angle-bracket includes answer only to the X11 rule; the continue below keeps them
            // away from the layer rules, which are written for quoted paths.
            if (!quoted) {
                const bool x11 = std::any_of(kX11Headers.begin(), kX11Headers.end(),
                                             [&](const QString &p) { return target.startsWith(p); });
                if (x11 && !rel.startsWith(QLatin1String("Platform/x11/")))
                    found << where;
                continue;
            }
            for (const Rule &rule : kRules) {
                if (!rel.startsWith(rule.folder))
                    continue;
                // One match is enough: the break keeps an include from being listed again should
                // another prefix of the same rule fit it.
                for (const QString &bad : rule.forbidden) {
                    if (target.startsWith(bad)) {
                        found << where;
                        break;
                    }
                }
            }
        }
    }
    return found;
}

} // namespace

class TestIncludeRules : public QObject
{
    Q_OBJECT

private slots:
    void sourcesKeepTheLayers()
    {
        // ORVEL_SOURCE_DIR must expand to a string literal, as it is joined with "/src" at compile
        // time.
        const QStringList broken = violations(QStringLiteral(ORVEL_SOURCE_DIR "/src"));
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    }

    void checkerNamesFileAndInclude_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("violates");

        QTest::newRow("core includes models") << "Core/A.h" << QByteArray("#include \"Models/B.h\"\n") << true;
        QTest::newRow("core includes core") << "Core/A.h" << QByteArray("#include \"Core/B.h\"\n") << false;
        QTest::newRow("models includes core") << "Models/A.cpp" << QByteArray("#include \"Core/Logging.h\"\n") << false;
        QTest::newRow("models includes platform") << "Models/A.cpp" << QByteArray("#include \"Platform/SecretStore.h\"\n") << true;
        // The space after the # checks that the pattern accepts this spelling as well.
        QTest::newRow("models includes services") << "Models/A.cpp" << QByteArray("# include \"Services/X.h\"\n") << true;
        QTest::newRow("x11 header outside x11") << "Platform/A.cpp" << QByteArray("#include <X11/Xlib.h>\n") << true;
        QTest::newRow("xcb header outside x11") << "Services/A.cpp" << QByteArray("#include <xcb/xcb.h>\n") << true;
        QTest::newRow("x11 header in x11") << "Platform/x11/A.cpp" << QByteArray("#include <X11/Xlib.h>\n") << false;
        QTest::newRow("services includes x11 platform") << "Services/Net/A.cpp" << QByteArray("#include \"Platform/x11/X.h\"\n") << true;
        QTest::newRow("services includes views") << "Services/Dictation/A.cpp" << QByteArray("#include \"Views/Overlays/X.h\"\n") << true;
        // Passes because Services/ is barred from Platform/x11/ only, not from all of Platform/;
        // the same include from Models/ would be a violation.
        QTest::newRow("services includes platform interface") << "Services/Net/A.cpp" << QByteArray("#include \"Platform/Clipboard.h\"\n") << false;
        QTest::newRow("platform includes services") << "Platform/x11/A.cpp" << QByteArray("#include \"Services/AI/X.h\"\n") << true;
        QTest::newRow("platform includes views") << "Platform/A.h" << QByteArray("#include \"Views/X.h\"\n") << true;
        QTest::newRow("views include services") << "Views/Overlays/A.h" << QByteArray("#include \"Services/Dictation/StatusPill.h\"\n") << false;
        QTest::newRow("views include app") << "Views/Window/A.cpp" << QByteArray("#include \"App/OrvelApp.h\"\n") << true;
        // Neither line is reported, since App/ has no rule of its own.
        QTest::newRow("app includes anything") << "App/A.cpp" << QByteArray("#include \"Platform/x11/X.h\"\n#include \"Views/V.h\"\n") << false;
    }

    void checkerNamesFileAndInclude()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, violates);

        // Each row gets its own tree, deleted when the function returns, so a file written for one
        // row cannot add findings to the next.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        SourceTree::write(root.filePath(file), text);
        const QStringList broken = violations(root.path());
        QCOMPARE(!broken.isEmpty(), violates);
        if (violates) {
            // Every violating row holds a single include on its first line, hence the fixed ":1:".
            QVERIFY2(broken.first().startsWith(file + QStringLiteral(":1: #include ")), qPrintable(broken.first()));
            // Takes the quoted or bracketed path from the row's text the way violations() does, so
            // "# include" rows compare equal too.
            QVERIFY(broken.first().contains(QString::fromUtf8(text).section(QLatin1Char(' '), -1).trimmed()));
        }
    }
};

// The test class is declared in this .cpp, so the moc output has to be included after it; without
// that the Q_OBJECT members would have no definitions.
QTEST_GUILESS_MAIN(TestIncludeRules)
#include "tst_include_rules.moc"
