// What Orvel tells its user names only what exists on a Linux desktop: no
// view, message or log line names a macOS application, tool or settings pane,
// nor a place in the window that is not there. The texts are read from the
// sources themselves (every string literal outside comments, in QML and C++),
// so a new text that breaks the rule fails here with its file and line. The
// prompts keep their macOS variant beside the Linux one, so they are left out.

#include "SourceTree.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Words a Linux user would look for in vain, or act on wrongly.
const QList<QRegularExpression> &forbiddenWords()
{
    static const QList<QRegularExpression> words = [] {
        QList<QRegularExpression> list;
        for (const char *pattern : {
                 R"(\bFinder\b)", R"(System Settings)", R"(System Preferences)", R"(\bDock\b)",
                 R"(Homebrew)", R"(\bSafari\b)", R"(\biCal\b)", R"(MobileSMS)", R"(Spotlight)", R"(Launchpad)",
                 R"(Mission Control)", R"(dockutil)", R"(blueutil)", R"(switchaudio-osx)", R"(\bmacOS\b)",
                 R"(Rez console)", R"(\bsidebar\b)", R"(toggle between Dictation and Rodaz)", "\u2318", "\u2325",
                 R"(\bCmd\b)"})
            list.append(QRegularExpression(QString::fromUtf8(pattern)));
        return list;
    }();
    return words;
}

// Files that keep a macOS text on purpose: the prompts sent to the model on
// a Mac, beside their Linux variants.
const QStringList kExempt = {
    QStringLiteral("Services/AI/RodazPrompts.cpp"),
    QStringLiteral("Services/Rodaz/RodazAutoFixPrompts.cpp"),
};

// The line without its // comment; string literals are kept whole.
QString withoutComment(const QString &line)
{
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'/' && i + 1 < line.size() && line.at(i + 1) == u'/') {
            return line.left(i);
        }
    }
    return line;
}

// Every forbidden word found as "file:line: word in "text"", in file order.
QStringList findings(const QString &srcRoot)
{
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QStringList found;
    const QStringList files =
        SourceTree::files(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml")});
    for (const QString &path : files) {
        const QString rel = QDir(srcRoot).relativeFilePath(path);
        if (kExempt.contains(rel))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << rel + QStringLiteral(": cannot be read");
            continue;
        }
        bool inBlockComment = false;
        int lineNo = 0;
        while (!file.atEnd()) {
            QString line = QString::fromUtf8(file.readLine());
            ++lineNo;
            if (inBlockComment) {
                const qsizetype end = line.indexOf(QLatin1String("*/"));
                if (end < 0)
                    continue;
                line = line.mid(end + 2);
                inBlockComment = false;
            }
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("#include")) || trimmed.startsWith(QLatin1String("import ")))
                continue;
            if (trimmed.startsWith(QLatin1String("/*"))) {
                inBlockComment = !trimmed.contains(QLatin1String("*/"));
                continue;
            }
            const QString code = withoutComment(line);
            for (auto m = literal.globalMatch(code); m.hasNext();) {
                const QString text = m.next().captured(1);
                for (const QRegularExpression &word : forbiddenWords()) {
                    if (text.contains(word))
                        found << QStringLiteral("%1:%2: %3 in \"%4\"").arg(rel).arg(lineNo).arg(word.pattern(), text);
                }
            }
        }
    }
    return found;
}

} // namespace

class TestLinuxWording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noTextNamesWhatLinuxLacks()
    {
        const QStringList found = findings(QStringLiteral(ORVEL_SOURCE_DIR "/src"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void readerFindsTextsNotCode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");

        QTest::newRow("qml text") << "Views/A.qml" << QByteArray("Text { text: qsTr(\"Reveal in Finder\") }\n") << true;
        QTest::newRow("c++ message")
            << "Services/A.cpp" << QByteArray("const QString t = QStringLiteral(\"Open System Settings\");\n") << true;
        QTest::newRow("second literal on a line")
            << "Views/A.cpp" << QByteArray("f(\"fine\", \"press \xe2\x8c\x98V\");\n") << true;
        QTest::newRow("escaped quote inside")
            << "Views/A.qml" << QByteArray("text: \"say \\\"Finder\\\" here\"\n") << true;
        QTest::newRow("line comment") << "Views/A.cpp" << QByteArray("run(); // like the Finder does\n") << false;
        QTest::newRow("block comment")
            << "Views/A.cpp" << QByteArray("/* the macOS Dock\n   and Finder */\nrun();\n") << false;
        QTest::newRow("slashes inside a literal")
            << "Views/A.cpp" << QByteArray("open(\"https://example.org\", \"Finder\");\n") << true;
        QTest::newRow("names in code") << "Views/A.cpp" << QByteArray("revealInFinder();\n") << false;
        QTest::newRow("symbol names") << "Design/A.cpp" << QByteArray("{\"dock.rectangle\", u'x'},\n") << false;
        QTest::newRow("kept prompt")
            << "Services/AI/RodazPrompts.cpp" << QByteArray("\"You are Rodaz, a macOS automation assistant.\"\n")
            << false;
    }

    void readerFindsTextsNotCode()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, found);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        SourceTree::write(root.filePath(file), text);
        const QStringList result = findings(root.path());
        QCOMPARE(!result.isEmpty(), found);
        if (found)
            QVERIFY2(result.first().startsWith(file + QLatin1Char(':')), qPrintable(result.first()));
    }
};

QTEST_GUILESS_MAIN(TestLinuxWording)
#include "tst_linux_wording.moc"
