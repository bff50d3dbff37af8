// The language picker's list: all 51 languages for an empty search, else
// those whose display or short name contains the text, ignoring case.

#include "Views/Window/LanguageListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Turns the languages into their raw values, so the expected lists can be written as plain strings
// and a failed comparison prints names.
QStringList ids(const QList<TranscriptionLanguage> &languages)
{
    QStringList result;
    for (TranscriptionLanguage language : languages)
        result << rawValue(language);
    return result;
}

} // namespace

class TestLanguagePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filter_data();
    void filter();
    void emptySearchListsAllInOrder();
    void modelFollowsTheSearchText();
};

void TestLanguagePicker::filter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("display name") << "French" << QStringList{"french"};
    QTest::newRow("upper case") << "FRENCH" << QStringList{"french"};
    QTest::newRow("lower case") << "french" << QStringList{"french"};
    // The lists are compared with their order, so this row also checks that a filtered list keeps
    // the order of the full one and is not sorted by name or by where the match lies.
    QTest::newRow("part of several names") << "ian" << QStringList{"italian", "russian", "norwegian", "romanian",
                                                                    "hungarian", "ukrainian", "indonesian",
                                                                    "persian", "croatian", "slovenian", "bulgarian",
                                                                    "serbian", "latvian", "lithuanian", "estonian"};
    // No display name contains these letters, so the match has to come from the short name.
    QTest::newRow("short name only") << "zh" << QStringList{"chinese"};
    QTest::newRow("short name, lower case") << "ko" << QStringList{"korean"};
    QTest::newRow("auto by name") << "auto" << QStringList{"auto"};
    // The text is not trimmed: two spaces are searched for as they are, and no name contains them.
    QTest::newRow("spaces are not empty") << "  " << QStringList{};
    QTest::newRow("no match") << "xyzzy" << QStringList{};
    QTest::newRow("flags are not searched") << "🇫🇷" << QStringList{};
}

void TestLanguagePicker::filter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    QCOMPARE(ids(LanguageListModel::filtered(search)), found);
}

void TestLanguagePicker::emptySearchListsAllInOrder()
{
    const QList<TranscriptionLanguage> all = LanguageListModel::filtered(QString());
    // The count includes the automatic choice, which comes first.
    QCOMPARE(all.size(), 51);
    QCOMPARE(all.first(), TranscriptionLanguage::auto_);
    QCOMPARE(all, allCases<TranscriptionLanguage>());
}

void TestLanguagePicker::modelFollowsTheSearchText()
{
    LanguageListModel model;
    // Checks the model's signals and indexes whenever it changes and reports a breach as a test
    // failure. It is attached before the first search and, being declared after the model, is
    // destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 51);

    QSignalSpy changed(&model, &LanguageListModel::searchTextChanged);
    model.setSearchText(QStringLiteral("germ"));
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex first = model.index(0);
    QCOMPARE(model.data(first, LanguageListModel::IdRole).toString(), QStringLiteral("german"));
    QCOMPARE(model.data(first, LanguageListModel::DisplayNameRole).toString(), QStringLiteral("German"));
    QCOMPARE(model.data(first, LanguageListModel::ShortNameRole).toString(), QStringLiteral("DE"));
    // Compared with flag() itself, so this checks that the role hands out the right language's
    // flag, not what the flag looks like.
    QCOMPARE(model.data(first, LanguageListModel::FlagRole).toString(), flag(TranscriptionLanguage::german));

    // The same text again must not notify: the count stays at the 1 from the first call.
    model.setSearchText(QStringLiteral("germ"));
    QCOMPARE(changed.count(), 1);
    // Clearing the text brings the full list back, so a filter works on all languages and not on
    // the rows left by the last one.
    model.setSearchText(QString());
    QCOMPARE(model.rowCount(), 51);
}

QTEST_GUILESS_MAIN(TestLanguagePicker)
#include "tst_languagepicker.moc"
