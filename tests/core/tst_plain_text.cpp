// Text that comes from outside (a model's reply, a script, a voice's name,
// a transcript, a service's error) is shown as plain text: markup in it is
// never laid out, so `<img src=file:…>` in an error cannot load a picture
// and a voice name cannot style the window. Every QML view is read here, and
// each element that draws text (Text, Label, TextEdit, TextArea and the
// components built on them) either shows a fixed text (a string literal or
// qsTr("…"), or a choice between such), or says
// `textFormat: Text.PlainText`. Input fields (TextInput, TextField) only
// ever show plain text. A new view that breaks the rule fails here with its
// file and line.

#include "SourceTree.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Elements that draw text and read markup unless told otherwise.
const QStringList kMarkupTypes = {QStringLiteral("Text"), QStringLiteral("Label"), QStringLiteral("TextEdit"),
                                  QStringLiteral("TextArea")};
// Input fields: they show their text as it is.
const QStringList kPlainTypes = {QStringLiteral("TextInput"), QStringLiteral("TextField")};

// Elements that show marked-up text on purpose, by file and id, each with
// the reason it is safe.
struct Allowed
{
    QString file;
    QString id;
    QString reason;
};
const QList<Allowed> kAllowed = {
    {QStringLiteral("Views/Recorder/RecordTranscriptPanel.qml"), QStringLiteral("liveText"),
     QStringLiteral("the live transcript goes through styled(), which turns &, < and > into entities, before the "
                    "blinking cursor's own markup is added")},
};

// ---------------------------------------------------------------------------
// Reading QML: comments out, strings kept, every object with its own lines.

// The source with comments and the insides of regular expressions blanked
// out (line breaks kept, so lines count as in the file). Strings are kept
// whole; nothing inside them is taken for code.
QString withoutComments(const QString &source)
{
    QString out = source;
    const qsizetype n = source.size();
    QChar lastCode; // the last character of code before this one, spaces aside
    for (qsizetype i = 0; i < n;) {
        const QChar c = source.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            for (++i; i < n && source.at(i) != c; ++i) {
                if (source.at(i) == u'\\')
                    ++i;
            }
            ++i;
            lastCode = c;
            continue;
        }
        if (c == u'/' && i + 1 < n && source.at(i + 1) == u'/') {
            for (; i < n && source.at(i) != u'\n'; ++i)
                out[i] = u' ';
            continue;
        }
        if (c == u'/' && i + 1 < n && source.at(i + 1) == u'*') {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i) {
                if (source.at(i) != u'\n')
                    out[i] = u' ';
            }
            continue;
        }
        if (c == u'/' && (lastCode.isNull() || QStringLiteral("(,=:[!&|?{};").contains(lastCode))) {
            // A regular expression, blanked up to its closing slash: its
            // quotes and braces are no code.
            bool inClass = false;
            for (++i; i < n && source.at(i) != u'\n'; ++i) {
                const QChar r = source.at(i);
                out[i] = u' ';
                if (r == u'\\') {
                    if (i + 1 < n && source.at(i + 1) != u'\n')
                        out[++i] = u' ';
                } else if (r == u'[') {
                    inClass = true;
                } else if (r == u']') {
                    inClass = false;
                } else if (r == u'/' && !inClass) {
                    out[i] = u'/';
                    break;
                }
            }
            ++i;
            lastCode = u'/';
            continue;
        }
        if (!c.isSpace())
            lastCode = c;
        ++i;
    }
    return out;
}

// The end of the string that starts at `i` (one past its closing quote).
qsizetype stringEnd(const QString &s, qsizetype i)
{
    const QChar quote = s.at(i);
    for (++i; i < s.size() && s.at(i) != quote; ++i) {
        if (s.at(i) == u'\\')
            ++i;
    }
    return std::min(i + 1, s.size());
}

// One object of a QML file.
struct QmlObject
{
    QString type;      // as written, without a qualifier ("T.Label" gives "Label")
    QString component; // the component it is the root of: the file's or an inline one; else empty
    int line = 0;
    QString own;       // its body with the bodies of nested scopes emptied
};

QList<QmlObject> readObjects(const QString &source, const QString &fileComponent)
{
    static const QRegularExpression typeBefore(
        QStringLiteral(R"((?:^|[^\w.])((?:[A-Za-z_]\w*\.)*([A-Z]\w*))(\s+on\s+[\w.]+)?\s*$)"));
    static const QRegularExpression inlineComponent(QStringLiteral(R"(\bcomponent\s+(\w+)\s*:\s*$)"));
    const QString code = withoutComments(source);
    struct Scope
    {
        int object = -1; // index in `objects`, -1 for a block of code
        qsizetype bodyStart = 0;
    };
    QList<QmlObject> objects;
    QList<Scope> stack;
    bool sawRoot = false;
    qsizetype statementStart = 0; // where the text before the next "{" begins
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            i = stringEnd(code, i) - 1;
            continue;
        }
        if (c == u'{') {
            const bool inCode = !stack.isEmpty() && stack.last().object < 0;
            const QString before = code.mid(statementStart, i - statementStart);
            const auto m = typeBefore.match(before);
            Scope scope;
            scope.bodyStart = i + 1;
            if (!inCode && m.hasMatch() && !before.trimmed().endsWith(QLatin1String("=>"))) {
                QmlObject object;
                object.type = m.captured(2);
                object.line = int(code.left(i).count(u'\n')) + 1;
                const QString head = before.left(m.capturedStart(1));
                if (const auto named = inlineComponent.match(head); named.hasMatch())
                    object.component = named.captured(1);
                else if (!sawRoot)
                    object.component = fileComponent;
                sawRoot = true;
                scope.object = int(objects.size());
                objects.append(object);
            }
            stack.append(scope);
            statementStart = i + 1;
            continue;
        }
        if (c == u'}') {
            if (stack.isEmpty())
                continue;
            const Scope scope = stack.takeLast();
            if (scope.object >= 0) {
                // The object's own lines: its body without nested bodies.
                QString own;
                int depth = 0;
                for (qsizetype k = scope.bodyStart; k < i; ++k) {
                    const QChar b = code.at(k);
                    if (b == u'"' || b == u'\'' || b == u'`') {
                        const qsizetype end = stringEnd(code, k);
                        if (depth == 0)
                            own += code.mid(k, end - k);
                        k = end - 1;
                        continue;
                    }
                    if (b == u'{' && depth++ == 0)
                        own += u'{';
                    else if (b == u'}' && --depth == 0)
                        own += u'}';
                    else if (depth == 0 || b == u'\n')
                        own += b;
                }
                objects[scope.object].own = own;
            }
            statementStart = i + 1;
            continue;
        }
        if (c == u';' || c == u'\n')
            statementStart = i + 1;
    }
    return objects;
}

// The value bound to `name` in an object's own lines; none when unbound.
std::optional<QString> binding(const QString &own, const QString &name)
{
    const QRegularExpression start(QStringLiteral(R"((?:^|[\n;{])[ \t]*)") + QRegularExpression::escape(name)
                                   + QStringLiteral(R"([ \t]*:(?!:))"));
    const auto m = start.match(own);
    if (!m.hasMatch())
        return std::nullopt;
    // The value runs to the end of its statement: a ";" or a line break
    // outside brackets, unless the expression plainly goes on.
    static const QRegularExpression goesOn(QStringLiteral(R"([-+*/?:(,.!=&|]$)"));
    static const QRegularExpression continues(QStringLiteral(R"(^\s*([-+*/?:.]|&&|\|\|))"));
    QString value;
    int depth = 0;
    for (qsizetype i = m.capturedEnd(); i < own.size(); ++i) {
        const QChar c = own.at(i);
        if (c == u'"' || c == u'\'' || c == u'`') {
            const qsizetype end = stringEnd(own, i);
            value += own.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        if (depth <= 0 && c == u';')
            break;
        if (depth <= 0 && c == u'\n') {
            const qsizetype nextEnd = own.indexOf(u'\n', i + 1);
            const QString next = own.mid(i + 1, nextEnd < 0 ? -1 : nextEnd - i - 1);
            if (!goesOn.match(value.trimmed()).hasMatch() && !continues.match(next).hasMatch())
                break;
        }
        if (depth < 0)
            break;
        value += c;
    }
    return value.trimmed();
}

// Whether an expression can only give a fixed text: string literals and
// qsTr() of literals, joined with "+" or chosen between with "?:".
bool isFixedText(const QString &expression)
{
    // Tokens: strings whole, words, and single characters.
    QStringList tokens;
    for (qsizetype i = 0; i < expression.size();) {
        const QChar c = expression.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = stringEnd(expression, i);
            tokens << expression.mid(i, end - i);
            i = end;
        } else if (c == u'`') {
            return false; // a template string may insert anything
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'.') {
            qsizetype end = i;
            while (end < expression.size()
                   && (expression.at(end).isLetterOrNumber() || expression.at(end) == u'_' || expression.at(end) == u'.'))
                ++end;
            tokens << expression.mid(i, end - i);
            i = end;
        } else {
            tokens << QString(c);
            ++i;
        }
    }
    const auto isString = [](const QString &t) { return t.startsWith(u'"') || t.startsWith(u'\''); };

    // fixed := condition "?" fixed ":" fixed | term ("+" term)*
    // term  := string | "qsTr" "(" string ("," string)* ")" | "(" fixed ")"
    std::function<bool(qsizetype, qsizetype)> fixed = [&](qsizetype from, qsizetype to) -> bool {
        if (from >= to)
            return false;
        // A choice: split at the first "?" outside brackets and its ":".
        int depth = 0;
        for (qsizetype i = from; i < to; ++i) {
            const QString &t = tokens.at(i);
            if (t == u'(' || t == u'[')
                ++depth;
            else if (t == u')' || t == u']')
                --depth;
            else if (depth == 0 && t == u'?') {
                int pending = 0;
                int inner = 0;
                for (qsizetype k = i + 1; k < to; ++k) {
                    const QString &u = tokens.at(k);
                    if (u == u'(' || u == u'[')
                        ++inner;
                    else if (u == u')' || u == u']')
                        --inner;
                    else if (inner == 0 && u == u'?')
                        ++pending;
                    else if (inner == 0 && u == u':' && pending-- == 0)
                        return fixed(i + 1, k) && fixed(k + 1, to);
                }
                return false;
            }
        }
        // Terms joined with "+".
        qsizetype i = from;
        while (true) {
            if (i >= to)
                return false;
            if (isString(tokens.at(i))) {
                ++i;
            } else if (tokens.at(i) == QLatin1String("qsTr") && i + 1 < to && tokens.at(i + 1) == u'(') {
                qsizetype k = i + 2;
                if (k >= to || !isString(tokens.at(k)))
                    return false;
                ++k;
                while (k + 1 < to && tokens.at(k) == u',' && isString(tokens.at(k + 1)))
                    k += 2;
                if (k >= to || tokens.at(k) != u')')
                    return false;
                i = k + 1;
            } else if (tokens.at(i) == u'(') {
                int inner = 0;
                qsizetype k = i;
                for (; k < to; ++k) {
                    if (tokens.at(k) == u'(')
                        ++inner;
                    else if (tokens.at(k) == u')' && --inner == 0)
                        break;
                }
                if (k >= to || !fixed(i + 1, k))
                    return false;
                i = k + 1;
            } else {
                return false;
            }
            if (i == to)
                return true;
            if (tokens.at(i) != u'+')
                return false;
            ++i;
        }
    };
    return fixed(0, tokens.size());
}

bool isPlainFormat(const std::optional<QString> &format)
{
    static const QRegularExpression plain(QStringLiteral(R"(^(?:\w+\.)*PlainText$)"));
    return format && plain.match(*format).hasMatch();
}

struct Component
{
    QString file;
    QString rootType;
    bool plain = false;
};

// Every element that may show outside text as markup, as "file:line: what".
QStringList findings(const QString &srcRoot)
{
    const QStringList files = SourceTree::files(srcRoot, {QStringLiteral("*.qml")});
    QHash<QString, QList<QmlObject>> objectsOf;
    QHash<QString, Component> components;
    for (const QString &path : files) {
        const QString rel = QDir(srcRoot).relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QList<QmlObject> objects =
            readObjects(QString::fromUtf8(file.readAll()), QFileInfo(path).completeBaseName());
        objectsOf.insert(rel, objects);
        for (const QmlObject &object : objects) {
            if (!object.component.isEmpty())
                components.insert(object.component,
                                  {rel, object.type, isPlainFormat(binding(object.own, QStringLiteral("textFormat")))});
        }
    }
    // A component built on a text element draws text as that element does.
    const auto drawsMarkup = [&](const QString &type) {
        QString t = type;
        for (int hops = 0; hops < 20; ++hops) {
            if (kMarkupTypes.contains(t))
                return true;
            if (kPlainTypes.contains(t) || !components.contains(t))
                return false;
            t = components.value(t).rootType;
        }
        return false;
    };
    // Whether a component built on a text element states the plain format
    // for every use (its own root, or a component it is built on).
    const auto componentPlain = [&](const QString &type) {
        QString t = type;
        for (int hops = 0; hops < 20 && components.contains(t); ++hops) {
            if (components.value(t).plain)
                return true;
            t = components.value(t).rootType;
        }
        return false;
    };

    QStringList found;
    for (const QString &path : files) {
        const QString rel = QDir(srcRoot).relativeFilePath(path);
        for (const QmlObject &object : objectsOf.value(rel)) {
            if (!drawsMarkup(object.type))
                continue;
            const auto format = binding(object.own, QStringLiteral("textFormat"));
            const auto text = binding(object.own, QStringLiteral("text"));
            const bool builtIn = kMarkupTypes.contains(object.type);
            const bool plain = format ? isPlainFormat(format) : !builtIn && componentPlain(object.type);
            if (plain)
                continue;
            // The root of a component gets its text where it is used.
            if (!text && (!builtIn || !object.component.isEmpty()))
                continue;
            if (text && isFixedText(*text))
                continue;
            const auto id = binding(object.own, QStringLiteral("id"));
            const bool allowed = std::any_of(kAllowed.begin(), kAllowed.end(), [&](const Allowed &a) {
                return a.file == rel && id && *id == a.id;
            });
            if (allowed)
                continue;
            found << QStringLiteral("%1:%2: %3 shows %4 without textFormat: Text.PlainText")
                         .arg(rel)
                         .arg(object.line)
                         .arg(object.type, text ? QStringLiteral("\"%1\"").arg(text->simplified())
                                                : QStringLiteral("text set from elsewhere"));
        }
    }
    return found;
}

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outsideTextIsShownPlain()
    {
        const QStringList found = findings(QStringLiteral(ORVEL_SOURCE_DIR "/src"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void everyAllowedElementExists()
    {
        // An entry whose element is gone would allow the next one by that id.
        for (const Allowed &allowed : kAllowed) {
            QFile file(QStringLiteral(ORVEL_SOURCE_DIR "/src/") + allowed.file);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(allowed.file));
            QVERIFY2(QString::fromUtf8(file.readAll()).contains(QStringLiteral("id: ") + allowed.id),
                     qPrintable(allowed.file + u' ' + allowed.id));
            QVERIFY(!allowed.reason.isEmpty());
        }
    }

    void readerTellsOutsideTextFromFixed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<int>("foundLine"); // 0: nothing found

        const auto item = [](const char *body) { return QByteArray("import QtQuick\nItem {\n") + body + "\n}\n"; };
        QTest::newRow("bound to a property") << "A.qml" << item("    Text { text: model.name }") << 3;
        QTest::newRow("string literal") << "A.qml" << item("    Text { text: \"Cancel\" }") << 0;
        QTest::newRow("qsTr literal") << "A.qml" << item("    Text { text: qsTr(\"Execute\") }") << 0;
        QTest::newRow("qsTr with an inserted value")
            << "A.qml" << item("    Text { text: qsTr(\"\\\"%1\\\"\").arg(card.command) }") << 3;
        QTest::newRow("choice of fixed texts")
            << "A.qml" << item("    Text {\n        text: busy ? qsTr(\"Testing...\")\n                   : qsTr(\"Test key\")\n    }")
            << 0;
        QTest::newRow("choice with an outside text")
            << "A.qml" << item("    Text {\n        text: failed ? tester.message\n                     : qsTr(\"Valid\")\n    }")
            << 3;
        QTest::newRow("expression going on over lines")
            << "A.qml" << item("    Text {\n        text: qsTr(\"Voice: \")\n              + voice.name\n    }") << 3;
        QTest::newRow("plain format") << "A.qml"
                                      << item("    Text { text: model.name; textFormat: Text.PlainText }") << 0;
        QTest::newRow("styled format") << "A.qml"
                                       << item("    Text {\n        textFormat: Text.StyledText\n        text: error\n    }")
                                       << 3;
        QTest::newRow("format in a comment")
            << "A.qml" << item("    Text {\n        // textFormat: Text.PlainText\n        text: error\n    }") << 3;
        QTest::newRow("format of the parent only")
            << "A.qml" << item("    Item {\n        property int textFormat: Text.PlainText\n        Text { text: error }\n    }")
            << 5;
        QTest::newRow("text set from elsewhere") << "A.qml" << item("    Text { id: label }") << 3;
        QTest::newRow("edit") << "A.qml" << item("    TextEdit { text: script }") << 3;
        QTest::newRow("edit, plain") << "A.qml" << item("    TextEdit { text: script; textFormat: TextEdit.PlainText }")
                                     << 0;
        QTest::newRow("qualified label") << "A.qml" << item("    T.Label { text: control.text }") << 3;
        QTest::newRow("input field") << "A.qml" << item("    TextField { text: model.key }") << 0;
        QTest::newRow("content item")
            << "A.qml" << item("    property Item tip: Item {}\n    contentItem: Text {\n        text: tip.text\n    }") << 4;
        QTest::newRow("inline component with a role")
            << "A.qml" << item("    component Row: Text {\n        required property string title\n        text: title\n    }")
            << 3;
        QTest::newRow("braces and quotes in strings and code")
            << "A.qml"
            << item("    function esc(s) { return s.replace(/\"/g, \"{\") }\n    Text { text: \"}\" }\n"
                    "    Behavior on opacity { NumberAnimation { duration: 100 } }\n    Text { text: esc(x) }")
            << 6;
        QTest::newRow("handler block is code")
            << "A.qml" << item("    Text {\n        text: \"fixed\"\n        Component.onCompleted: { text = reply }\n    }")
            << 0;
    }

    void readerTellsOutsideTextFromFixed()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, qml);
        QFETCH(int, foundLine);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        SourceTree::write(root.filePath(file), qml);
        const QStringList result = findings(root.path());
        if (foundLine == 0) {
            QVERIFY2(result.isEmpty(), qPrintable(result.join(u'\n')));
        } else {
            QCOMPARE(result.size(), 1);
            QVERIFY2(result.first().startsWith(file + QStringLiteral(":%1:").arg(foundLine)), qPrintable(result.first()));
        }
    }

    // A component built on a text element: where it is used, outside text
    // is fine when the component itself says plain, and found otherwise.
    void componentsCarryTheirFormat_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("use");
        QTest::addColumn<QStringList>("found"); // file:line of each finding

        const QByteArray plainLabel("import QtQuick\nText {\n    textFormat: Text.PlainText\n    color: \"white\"\n}\n");
        const QByteArray styledLabel("import QtQuick\nText {\n    color: \"white\"\n}\n");
        const QByteArray use("import QtQuick\nItem {\n    Caption { text: voice.name }\n}\n");
        const QByteArray fixedUse("import QtQuick\nItem {\n    Caption { text: qsTr(\"Voices\") }\n}\n");
        const QByteArray styledUse(
            "import QtQuick\nItem {\n    Caption { text: voice.name; textFormat: Text.RichText }\n}\n");
        QTest::newRow("plain component") << plainLabel << use << QStringList{};
        QTest::newRow("component without a format") << styledLabel << use << QStringList{QStringLiteral("View.qml:3")};
        QTest::newRow("fixed text on it") << styledLabel << fixedUse << QStringList{};
        QTest::newRow("use overrides the format")
            << plainLabel << styledUse << QStringList{QStringLiteral("View.qml:3")};
    }

    void componentsCarryTheirFormat()
    {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, use);
        QFETCH(QStringList, found);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        SourceTree::write(root.filePath(QStringLiteral("Design/Caption.qml")), label);
        SourceTree::write(root.filePath(QStringLiteral("View.qml")), use);
        QStringList where;
        for (const QString &finding : findings(root.path()))
            where << finding.section(u':', 0, 1);
        QCOMPARE(where, found);
    }
};

QTEST_GUILESS_MAIN(TestPlainText)
#include "tst_plain_text.moc"
