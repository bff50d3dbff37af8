/*
 * Turns a language into its stored name, its labels, its flag and its speech-to-text code. One
 * constant table holds all the texts, and the enum's numeric value is the index into it, so each
 * lookup is a direct array access through row(). The list of all languages is generated from the
 * same table, while empty region and code fields mark the automatic choice, which flag() and
 * whisperCode() treat separately.
 */
#include "Models/TranscriptionLanguage.h"

namespace {

struct LanguageRow {
    const char *raw;
    const char *displayName;
    const char *shortName;
    const char *region; // flag region code; empty for auto
    const char *code;   // ISO 639-1; empty for auto
};

// Rows must stand in the order of the enum's cases, because nothing but position ties them
// together: korean is case 10 and so reads row 10. Inserting a language in just one of the two
// places shifts the texts of those after it. The region is chosen apart from the code, as in
// Portuguese with BR and pt.
constexpr LanguageRow kLanguages[] = {
    {"auto", "Auto", "Auto", "", ""},
    {"english", "English", "EN", "GB", "en"},
    {"hindi", "Hindi", "HI", "IN", "hi"},
    {"spanish", "Spanish", "ES", "ES", "es"},
    {"french", "French", "FR", "FR", "fr"},
    {"german", "German", "DE", "DE", "de"},
    {"italian", "Italian", "IT", "IT", "it"},
    {"portuguese", "Portuguese", "PT", "BR", "pt"},
    {"dutch", "Dutch", "NL", "NL", "nl"},
    {"japanese", "Japanese", "JA", "JP", "ja"},
    {"korean", "Korean", "KO", "KR", "ko"},
    {"chinese", "Chinese", "ZH", "CN", "zh"},
    {"russian", "Russian", "RU", "RU", "ru"},
    {"arabic", "Arabic", "AR", "SA", "ar"},
    {"turkish", "Turkish", "TR", "TR", "tr"},
    {"polish", "Polish", "PL", "PL", "pl"},
    {"swedish", "Swedish", "SV", "SE", "sv"},
    {"norwegian", "Norwegian", "NO", "NO", "no"},
    {"danish", "Danish", "DA", "DK", "da"},
    {"finnish", "Finnish", "FI", "FI", "fi"},
    {"greek", "Greek", "EL", "GR", "el"},
    {"czech", "Czech", "CS", "CZ", "cs"},
    {"romanian", "Romanian", "RO", "RO", "ro"},
    {"hungarian", "Hungarian", "HU", "HU", "hu"},
    {"ukrainian", "Ukrainian", "UK", "UA", "uk"},
    {"indonesian", "Indonesian", "ID", "ID", "id"},
    {"malay", "Malay", "MS", "MY", "ms"},
    {"thai", "Thai", "TH", "TH", "th"},
    {"vietnamese", "Vietnamese", "VI", "VN", "vi"},
    {"tamil", "Tamil", "TA", "IN", "ta"},
    {"telugu", "Telugu", "TE", "IN", "te"},
    {"bengali", "Bengali", "BN", "IN", "bn"},
    {"gujarati", "Gujarati", "GU", "IN", "gu"},
    {"marathi", "Marathi", "MR", "IN", "mr"},
    {"kannada", "Kannada", "KN", "IN", "kn"},
    {"malayalam", "Malayalam", "ML", "IN", "ml"},
    {"punjabi", "Punjabi", "PA", "IN", "pa"},
    {"urdu", "Urdu", "UR", "PK", "ur"},
    {"hebrew", "Hebrew", "HE", "IL", "he"},
    {"persian", "Persian", "FA", "IR", "fa"},
    {"catalan", "Catalan", "CA", "ES", "ca"},
    {"croatian", "Croatian", "HR", "HR", "hr"},
    {"slovak", "Slovak", "SK", "SK", "sk"},
    {"slovenian", "Slovenian", "SL", "SI", "sl"},
    {"bulgarian", "Bulgarian", "BG", "BG", "bg"},
    {"serbian", "Serbian", "SR", "RS", "sr"},
    {"latvian", "Latvian", "LV", "LV", "lv"},
    {"lithuanian", "Lithuanian", "LT", "LT", "lt"},
    {"estonian", "Estonian", "ET", "EE", "et"},
    {"tagalog", "Tagalog", "TL", "PH", "tl"},
    {"swahili", "Swahili", "SW", "KE", "sw"},
};

// There is no range check, so the value must be a declared case; a number cast from outside has to
// be validated first.
const LanguageRow &row(TranscriptionLanguage language) { return kLanguages[static_cast<int>(language)]; }

} // namespace

template <> const QList<TranscriptionLanguage> &allCases<TranscriptionLanguage>()
{
    // Built once, on the first call, and kept until the program ends, so callers can hold on to
    // the returned reference.
    static const QList<TranscriptionLanguage> cases = [] {
        QList<TranscriptionLanguage> list;
        for (int i = 0; i < int(std::size(kLanguages)); ++i)
            list.append(static_cast<TranscriptionLanguage>(i));
        return list;
    }();
    return cases;
}

QString rawValue(TranscriptionLanguage language) { return QString::fromLatin1(row(language).raw); }
QString displayName(TranscriptionLanguage language) { return QString::fromLatin1(row(language).displayName); }
QString description(TranscriptionLanguage language) { return displayName(language); }
QString shortName(TranscriptionLanguage language) { return QString::fromLatin1(row(language).shortName); }

QString flag(TranscriptionLanguage language)
{
    const QByteArray region(row(language).region);
    if (region.isEmpty())
    {
        const char32_t globe = 0x1F310; // globe with meridians
        return QString::fromUcs4(&globe, 1);
    }
    QString result;
    for (char c : region) {
        // Two indicator symbols side by side are drawn as one flag. For GB, G is 6 past A and
        // gives 0x1F1EC, B is 1 past A and gives 0x1F1E7. This needs capital letters A to Z in the
        // table. Each symbol lies above 0xFFFF and takes two QChars, so a flag string is four
        // long.
        const char32_t indicator = 0x1F1E6 + (c - 'A'); // regional indicator symbol
        result += QString::fromUcs4(&indicator, 1);
    }
    return result;
}

std::optional<QString> whisperCode(TranscriptionLanguage language)
{
    const QByteArray code(row(language).code);
    // The empty code of the automatic choice becomes no value, so callers can tell it from a real
    // code without comparing strings.
    if (code.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(code);
}
