/*
 * Checks the state behind the settings pages without opening a window, by calling the page models
 * and comparing what they report with what lands in AppState. init() runs before each test
 * function and each data row and supplies a fresh state over emptied settings, so no case depends
 * on another. The Model page copies stored values only when loadCurrentValues() is called, while
 * the Language and About models follow the state from setState() on. Changes go back through
 * AppState, and the last test rebuilds the state to show that they also reached the settings.
 */
#include "StateFixture.h"
#include "Views/Settings/AboutInfo.h"
#include "Views/Settings/AudioDeviceListModel.h"
#include "Views/Settings/LanguageSettingsModel.h"
#include "Views/Settings/ModelSettingsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives the raw values in the order of the input, so a filter result can be checked by its size
// and its two ends.
QStringList names(const QList<TranscriptionLanguage> &languages)
{
    QStringList list;
    for (const TranscriptionLanguage language : languages)
        list.append(rawValue(language));
    return list;
}

// Reads column 0 of every top-level row. toString() turns a bool role into "true" or "false",
// which is why the selection checks compare with those strings.
QStringList rows(const QAbstractItemModel &model, int role)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, 0).data(role).toString());
    return list;
}

} // namespace

// The Model, Language and About pages' state over a fresh AppState.
class SettingsPagesTest : public QObject
{
    Q_OBJECT

private:
    // Holds both the settings store and the AppState built over it. Resetting the state alone
    // leaves the settings in place, which the restart check in the last test relies on.
    StateFixture m_fixture;
    // Borrowed from m_fixture. It dangles as soon as the fixture's state is reset, so every reset
    // here is followed by a new assignment.
    AppState *m_state = nullptr;
    // What the page's device lister returns. The lister reads this member each time it is called,
    // so a test can plug or unplug devices after the page has been made.
    QList<AudioInputDevice> m_devices;

    // Builds a page that is bound to the state but not yet loaded; the caller runs
    // loadCurrentValues() when it wants the stored values. The lister captures this, so the page
    // must not outlive the test object.
    std::unique_ptr<ModelSettingsModel> makeModelPage()
    {
        auto page = std::make_unique<ModelSettingsModel>();
        page->setDeviceLister([this] { return m_devices; });
        page->setState(m_state);
        return page;
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the old state goes first, then the store is emptied, and only then is
        // the new state built, so that it starts from defaults and not from the previous test's
        // values.
        m_fixture.state.reset();
        m_fixture.settings->clear();
        m_state = m_fixture.make();
        m_devices = {{QStringLiteral("alsa_input.usb-mic"), QStringLiteral("USB Microphone"), false},
                     {QStringLiteral("vmic"), QStringLiteral("Virtual Mic"), true}};
    }

    // --- Model page ---------------------------------------------------------

    void modelPageLoadsStoredValues()
    {
        m_state->setSilenceTimeout(45);
        m_state->setSelectedAudioDevice(QStringLiteral("vmic"));
        auto page = makeModelPage();
        // The state already holds 45 and "vmic", but the page keeps its own starting values of 30
        // and "default" until it is loaded.
        QCOMPARE(page->editSilenceTimeout(), 30.0);
        QCOMPARE(page->editAudioDevice(), QStringLiteral("default"));
        page->loadCurrentValues();
        QCOMPARE(page->editSilenceTimeout(), 45.0);
        QCOMPARE(page->selectedDeviceName(), QStringLiteral("Virtual Mic"));
        // Watches the device model for breaches of the item model contract while its rows are read
        // below.
        QAbstractItemModelTester tester(page->devices());
        // "Default" is a row of its own ahead of the listed devices, so two devices make three
        // rows.
        QCOMPARE(rows(*page->devices(), AudioDeviceListModel::NameRole),
                 (QStringList{"Default", "USB Microphone", "Virtual Mic"}));
        QCOMPARE(rows(*page->devices(), AudioDeviceListModel::IsSelectedRole), (QStringList{"false", "false", "true"}));
    }

    // Each row pairs a stored id with the name the page shows for it. An id that is not in the
    // list is shown as "Default".
    void deviceNameLookup_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("noDevices");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default") << "default" << false << "Default";
        QTest::newRow("a listed device") << "alsa_input.usb-mic" << false << "USB Microphone";
        QTest::newRow("an unplugged device") << "gone-mic" << false << "Default";
        QTest::newRow("no devices at all") << "vmic" << true << "Default";
    }

    void deviceNameLookup()
    {
        QFETCH(QString, stored);
        QFETCH(bool, noDevices);
        QFETCH(QString, shown);
        // Has to happen before loadCurrentValues(), which is when the list is taken from the
        // lister.
        if (noDevices)
            m_devices.clear();
        m_state->setSelectedAudioDevice(stored);
        auto page = makeModelPage();
        page->loadCurrentValues();
        QCOMPARE(page->selectedDeviceName(), shown);
        QCOMPARE(m_state->selectedAudioDevice(), stored); // an unknown id stays stored
        // The extra one is the "Default" row, so an empty device list still gives one row.
        QCOMPARE(page->devices()->rowCount(), int(m_devices.size()) + 1);
    }

    void devicesAreListedAnewEachShow()
    {
        auto page = makeModelPage();
        page->loadCurrentValues();
        QCOMPARE(page->devices()->rowCount(), 3);
        m_devices.append({QStringLiteral("new-mic"), QStringLiteral("Plugged In"), false});
        // The lister would now return three devices, but the page keeps the rows of its last load.
        // Only the next load raises the count from 2 + 1 to 3 + 1.
        QCOMPARE(page->devices()->rowCount(), 3);
        page->loadCurrentValues();
        QCOMPARE(page->devices()->rowCount(), 4);
    }

    void choosingADeviceStoresItAndClosesTheList()
    {
        auto page = makeModelPage();
        page->loadCurrentValues();
        page->toggleAudioDropdown();
        QVERIFY(page->showAudioDropdown());
        page->chooseDevice(QStringLiteral("alsa_input.usb-mic"));
        QVERIFY(!page->showAudioDropdown());
        QCOMPARE(m_state->selectedAudioDevice(), QStringLiteral("alsa_input.usb-mic"));
        QCOMPARE(page->selectedDeviceName(), QStringLiteral("USB Microphone"));
        // The first choice closed the list, so this toggle opens it again before "default" is
        // chosen.
        page->toggleAudioDropdown();
        page->chooseDevice(QStringLiteral("default"));
        QCOMPARE(m_state->selectedAudioDevice(), QStringLiteral("default"));
        QCOMPARE(page->selectedDeviceName(), QStringLiteral("Default"));
    }

    // The stored value is kept between 5 and 60 and has no fraction: 2 becomes 5, 90 becomes 60
    // and 12.4 becomes 12.
    void sliderStoresWholeSecondsWithinRange_data()
    {
        QTest::addColumn<double>("moved");
        QTest::addColumn<double>("stored");
        QTest::newRow("45") << 45.0 << 45.0;
        QTest::newRow("below 5") << 2.0 << 5.0;
        QTest::newRow("above 60") << 90.0 << 60.0;
        QTest::newRow("fraction") << 12.4 << 12.0;
    }

    void sliderStoresWholeSecondsWithinRange()
    {
        QFETCH(double, moved);
        QFETCH(double, stored);
        auto page = makeModelPage();
        page->loadCurrentValues();
        page->setEditSilenceTimeout(moved);
        // Moving the slider writes to the state at once, with no separate save. The second page
        // below then loads the corrected value, not the one the slider was moved to.
        QCOMPARE(m_state->silenceTimeout(), stored);
        auto again = makeModelPage();
        again->loadCurrentValues();
        QCOMPARE(again->editSilenceTimeout(), stored);
    }

    void resetAndDone()
    {
        auto page = makeModelPage();
        page->loadCurrentValues();
        page->setEditSilenceTimeout(50);
        page->chooseDevice(QStringLiteral("vmic"));
        // Set explicitly so that the two view checks mean something: reset() must leave this value
        // alone, and done() must change it to the recorder.
        m_state->setCurrentView(AppView::settings);
        page->reset();
        QCOMPARE(m_state->silenceTimeout(), 30.0);
        QCOMPARE(m_state->selectedAudioDevice(), QStringLiteral("default"));
        QCOMPARE(m_state->currentView(), AppView::settings); // reset stays on the page
        page->done();
        QCOMPARE(m_state->currentView(), AppView::recorder);
    }

    // --- Language page ------------------------------------------------------

    void languageFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        // The collapsed list is the first 24 languages, "auto" to "hungarian". Hindi is among
        // them, so nothing is added; swahili in the next row is not, and is appended as the 25th
        // so that the current choice stays visible.
        QTest::newRow("collapsed, current among the first 24") << "" << false << "hindi" << 24 << "auto" << "hungarian";
        QTest::newRow("collapsed, current appended") << "" << false << "swahili" << 25 << "auto" << "swahili";
        QTest::newRow("show all") << "" << true << "swahili" << 51 << "auto" << "swahili";
        QTest::newRow("capital AUTO") << "AUTO" << false << "hindi" << 1 << "auto" << "auto";
        // A search covers all 51 languages even while the list is collapsed, ignores case, and
        // does not append the current language.
        QTest::newRow("beyond the first 24 while collapsed") << "tam" << false << "hindi" << 1 << "tamil" << "tamil";
        QTest::newRow("part of several names") << "an" << false << "hindi" << 22 << "spanish" << "estonian";
        QTest::newRow("no match") << "xyz" << true << "hindi" << 0 << "" << "";
        QTest::newRow("current not listed unless it matches") << "fren" << false << "swahili" << 1 << "french" << "french";
        // The space is not trimmed away. Treated as an empty search it would give the 24 collapsed
        // rows instead of none.
        QTest::newRow("spaces are searched as typed") << " " << false << "hindi" << 0 << "" << "";
        QTest::newRow("short name is not searched") << "ZH" << false << "hindi" << 0 << "" << "";
    }

    void languageFilter()
    {
        QFETCH(QString, search);
        QFETCH(bool, showAll);
        QFETCH(QString, current);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // The data rows name the language by its raw value, which the loop turns back into the
        // enum. A name that matches nothing leaves hindi in place, so new rows must spell the raw
        // value exactly.
        TranscriptionLanguage language = TranscriptionLanguage::hindi;
        for (const auto l : allCases<TranscriptionLanguage>()) {
            if (rawValue(l) == current)
                language = l;
        }
        const QStringList listed = names(LanguageSettingsModel::filteredLanguages(search, showAll, language));
        QCOMPARE(listed.size(), count);
        // value(0) gives an empty string for an empty list, matching the "" in the rows without a
        // match. constLast() must not be called on an empty list, hence the test in the next
        // check.
        QCOMPARE(listed.value(0), first);
        QCOMPARE(listed.isEmpty() ? QString() : listed.constLast(), last);
    }

    void choosingALanguageStoresAndAnnounces()
    {
        LanguageSettingsModel page;
        // Stays attached through the changes below, so the row that appears and disappears must be
        // announced with proper model signals.
        QAbstractItemModelTester tester(&page);
        page.setState(m_state);
        // Set after setState(), so the 25 rows (24 plus swahili) show that the page follows later
        // changes of the state.
        m_state->setLanguage(TranscriptionLanguage::swahili);
        QCOMPARE(page.rowCount(), 25);
        page.choose(QStringLiteral("french"));
        QCOMPARE(m_state->language(), TranscriptionLanguage::french);
        QCOMPARE(m_state->toastMessage().value_or(QString()), QStringLiteral("French selected"));
        QCOMPARE(m_state->toastIcon(), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(page.rowCount(), 24); // the appended chip is gone
        // Without this the toast from the first choice would still be there and the check below
        // would pass even if the second choice announced nothing.
        m_state->clearToast();
        page.choose(QStringLiteral("french")); // already chosen: announced again
        QCOMPARE(m_state->toastMessage().value_or(QString()), QStringLiteral("French selected"));
        // Exactly one row may be marked as selected, and french is the fifth entry, index 4
        // counted from "auto" at 0.
        const QStringList marked = rows(page, LanguageSettingsModel::IsSelectedRole);
        QCOMPARE(marked.count(QStringLiteral("true")), 1);
        QCOMPARE(marked.indexOf(QStringLiteral("true")), 4);
    }

    void showAllKeepsTheSearch()
    {
        LanguageSettingsModel page;
        page.setState(m_state);
        page.setSearchText(QStringLiteral("ar"));
        // The number itself does not matter here. A search already covers every language, so
        // turning showAll on must leave the count as it was.
        const int matches = page.rowCount();
        page.setShowAll(true);
        QCOMPARE(page.rowCount(), matches);
        QCOMPARE(page.searchText(), QStringLiteral("ar"));
        page.setSearchText(QString());
        // With the search emptied, showAll takes effect again and lists all 51, which shows that
        // the flag was kept during the search.
        QCOMPARE(page.rowCount(), 51);
    }

    // --- About page ---------------------------------------------------------

    void versionText_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        // A missing version falls back to "1.0.0" and a missing build to "1", each independently
        // of the other.
        QTest::newRow("neither") << QString() << QString() << "1.0.0 (1)";
        QTest::newRow("build only") << QString() << "42" << "1.0.0 (42)";
        QTest::newRow("both") << "0.1.0" << "7" << "0.1.0 (7)";
    }

    void versionText()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, text);
        // A null string in a data row stands for a missing value and becomes nullopt. The test is
        // isNull() and not isEmpty(), so an empty but non-null string would be passed on as a
        // value.
        auto opt = [](const QString &s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); };
        QCOMPARE(AboutInfo::versionText(opt(shortVersion), opt(build)), text);
    }

    void providerLabels_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::newRow("groq") << "groq" << "Groq";
        // Only the first letter is raised, so the label is "Openai" and not the usual spelling of
        // the name.
        QTest::newRow("openai") << "openai" << "Openai";
        QTest::newRow("anthropic") << "anthropic" << "Anthropic";
        QTest::newRow("openrouter") << "openrouter" << "Openrouter";
    }

    void providerLabels()
    {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        AboutInfo about;
        about.setState(m_state);
        QSignalSpy changed(&about, &AboutInfo::llmProviderTextChanged);
        // Goes through the Qt property with the raw string instead of the typed setter, so the
        // property's own conversion is covered as well.
        m_state->setProperty("selectedLLMProvider", raw);
        QCOMPARE(about.llmProviderText(), label);
        QCOMPARE(about.providerText(), QStringLiteral("Rez"));
        // The groq row is exempt from the count, so selecting groq may pass without a signal.
        // Every other provider must give exactly one.
        QVERIFY(raw == QLatin1String("groq") || changed.count() == 1);
    }

    void platformNamesTheSystem()
    {
        QCOMPARE(AboutInfo::platformText(QStringLiteral("Debian GNU/Linux 12 (bookworm)"), QStringLiteral("6.1.0")),
                 QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0"));
        AboutInfo about;
        // The running system differs between machines, so only the kernel version is looked for
        // here; the exact format is checked above with fixed input.
        QVERIFY(about.platformText().contains(QSysInfo::kernelVersion()));
    }

    void resetWritesDefaultsAndKeepsTheRest()
    {
        // The first three values are ones the reset has to undo. The key, provider, script trust,
        // speech setting and shortcut set after them must survive it.
        m_state->setLanguage(TranscriptionLanguage::german);
        m_state->setSilenceTimeout(12);
        m_state->setSelectedAudioDevice(QStringLiteral("vmic"));
        m_state->setOpenAIKey(QStringLiteral("sk-test-key"));
        m_state->setSelectedLLMProvider(LLMProvider::openrouter);
        m_state->setScriptExecutionTrust(ScriptExecutionTrust::autoExecute);
        m_state->setTtsEnabled(false);
        const KeyboardShortcutCombo f5{96, 0, {QStringLiteral("F5")}};
        m_state->setShortcut(f5);

        AboutInfo about;
        about.setState(m_state);
        about.requestReset();
        QVERIFY(about.showResetConfirm());
        about.cancelReset();
        QVERIFY(!about.showResetConfirm());
        about.confirmReset(); // no question open: nothing is reset
        QCOMPARE(m_state->language(), TranscriptionLanguage::german);
        // A reset would have left a toast, so its absence confirms that confirmReset() without an
        // open question did nothing.
        QVERIFY(!m_state->toastMessage());

        about.requestReset();
        about.confirmReset();
        QVERIFY(!about.showResetConfirm());
        QCOMPARE(m_state->language(), TranscriptionLanguage::hindi);
        QCOMPARE(m_state->silenceTimeout(), 30.0);
        QCOMPARE(m_state->selectedAudioDevice(), QStringLiteral("default"));
        QCOMPARE(m_state->toastMessage().value_or(QString()), QStringLiteral("Settings reset"));
        QCOMPARE(m_state->toastIcon(), QStringLiteral("arrow.counterclockwise"));
        QCOMPARE(m_state->openAIKey(), QStringLiteral("sk-test-key"));
        QCOMPARE(m_state->selectedLLMProvider(), LLMProvider::openrouter);
        QCOMPARE(m_state->scriptExecutionTrust(), ScriptExecutionTrust::autoExecute);
        QVERIFY(!m_state->ttsEnabled());
        QCOMPARE(m_state->shortcut(), f5);

        // What was written is what a fresh start reads.
        m_fixture.state.reset();
        // Built over the same settings, which are not cleared this time, so the values below come
        // from the store and not from the old object's memory.
        AppState *reloaded = m_fixture.make();
        QCOMPARE(reloaded->language(), TranscriptionLanguage::hindi);
        QCOMPARE(reloaded->silenceTimeout(), 30.0);
        QCOMPARE(reloaded->selectedAudioDevice(), QStringLiteral("default"));
        // The old pointer died with the reset above; from here on the member refers to the live
        // state again.
        m_state = reloaded;
    }
};

// A core application is enough because no window is created. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SettingsPagesTest)
#include "tst_settings_pages.moc"
