#pragma once

#include <QString>

// Texts compare by their characters: canonically equivalent spellings (a
// precomposed "é" and "e" + combining acute) are the same text.
inline bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}
