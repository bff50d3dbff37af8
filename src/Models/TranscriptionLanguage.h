#pragma once

#include <QList>
#include <QString>

#include <optional>

// The language the user dictates in. The raw value is the case name in lower
// case; it is what the settings and stored transcripts keep.
enum class TranscriptionLanguage {
    auto_, english, hindi, spanish, french, german, italian, portuguese, dutch, japanese,
    korean, chinese, russian, arabic, turkish, polish, swedish, norwegian, danish, finnish,
    greek, czech, romanian, hungarian, ukrainian, indonesian, malay, thai, vietnamese, tamil,
    telugu, bengali, gujarati, marathi, kannada, malayalam, punjabi, urdu, hebrew, persian,
    catalan, croatian, slovak, slovenian, bulgarian, serbian, latvian, lithuanian, estonian,
    tagalog, swahili,
};

template <typename E> const QList<E> &allCases();
template <> const QList<TranscriptionLanguage> &allCases<TranscriptionLanguage>();

QString rawValue(TranscriptionLanguage language);
QString displayName(TranscriptionLanguage language);
QString description(TranscriptionLanguage language); // the display name
QString shortName(TranscriptionLanguage language);
QString flag(TranscriptionLanguage language);
// The ISO 639-1 code passed to the speech-to-text services; none for auto.
std::optional<QString> whisperCode(TranscriptionLanguage language);
