/*
 * Turns typed words and a newer transcript into one edit at the end of the typed text. Both are
 * compared word by word from the front; from the first difference on, everything typed is deleted
 * and the new words are typed. With "the cat sat" typed and "the dog sat" heard, common is 1,
 * deleteCount 8 and textToType " dog sat".
 */
#include "Services/Dictation/StreamingInjectionDiff.h"

#include "Core/TextEquality.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

QStringList StreamingInjectionDiff::words(const QString &text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(whiteSpace, Qt::SkipEmptyParts);
}

int StreamingInjectionDiff::graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so an empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

StreamingInjectionDiff StreamingInjectionDiff::compute(const QStringList &typedWords, const QString &newText)
{
    StreamingInjectionDiff diff;
    diff.typedWords = typedWords;
    const QStringList newWords = words(newText);
    if (newWords.isEmpty())
        return diff; // nothing recognised: what is typed stays

    const int shorter = std::min(typedWords.size(), newWords.size());
    while (diff.common < shorter && sameText(typedWords[diff.common], newWords[diff.common]))
        ++diff.common;
    const int common = diff.common;
    if (common >= newWords.size() && common >= typedWords.size())
        return diff; // the same words

    if (typedWords.size() > common) {
        const QString removed = typedWords.mid(common).join(QLatin1Char(' '));
        // The count assumes single spaces between typed words; the extra 1 is the space after the
        // last kept word.
        diff.deleteCount = graphemeCount(removed) + (common > 0 ? 1 : 0);
        diff.typedWords = typedWords.mid(0, common);
    }
    if (newWords.size() > common) {
        const QStringList added = newWords.mid(common);
        diff.textToType = (common > 0 ? QStringLiteral(" ") : QString()) + added.join(QLatin1Char(' '));
        diff.addedWords = added.size();
        diff.typedWords.append(added);
    }
    return diff;
}
