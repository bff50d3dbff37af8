#pragma once

#include <QString>
#include <QStringList>

// The correction that brings the words typed so far in line with a newer
// transcript: delete the words that changed (with the space before them),
// then type the new ones. Lengths count user-perceived characters.
struct StreamingInjectionDiff {
    int common = 0;        // leading words both lists share
    int deleteCount = 0;   // backspaces to send first
    QString textToType;    // then this text; empty: nothing to type
    QStringList typedWords; // the typed words afterwards
    int addedWords = 0;

    bool isNoOp() const { return deleteCount == 0 && textToType.isEmpty(); }

    static StreamingInjectionDiff compute(const QStringList &typedWords, const QString &newText);
    // Words of a text: split at white space and line breaks, empty pieces dropped.
    static QStringList words(const QString &text);
    static int graphemeCount(const QString &text);
};
