/*
 * Checks how the scanner settings travel between the preferences store and the ScannerSettings
 * record. Some tests put raw texts under the three keys and read them through the service; others
 * write through the service and read back, either through it again or from the preferences file.
 * The store is reset before each test row, so a key that is not set is really absent. The service
 * calls are asynchronous and are waited for one by one.
 */
#include "app_fixture.h"
#include "platform/async.h"
#include "entities/failure.h"
#include "locator.h"
#include "platform/preferences_store.h"
#include "services/scanner_settings_service.h"
#include "test_main.h"

#include <QSettings>
#include <QTest>

class TestScannerSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppFixture::resetAll(); }

    void readsStoredTexts_data();
    void readsStoredTexts();
    void failsOnTextNamingNoMember_data();
    void failsOnTextNamingNoMember();
    void writeThenReadGivesEqualRecord();
    void writeStoresTextualForms();
};

using OptText = std::optional<QString>;
// The test tables carry these types as columns, which needs them known to Qt's meta-type system.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(ScannerSettings)

static void store(const QString &key, const OptText &value)
{
    // No value leaves the key absent, which is a different case from storing an empty text.
    if (value)
        PreferencesStore::instance().setString(key, *value);
}

void TestScannerSettings::readsStoredTexts_data()
{
    QTest::addColumn<OptText>("checkin");
    QTest::addColumn<OptText>("escort");
    QTest::addColumn<OptText>("print");
    QTest::addColumn<ScannerSettings>("expected");

    const ScannerSettings defaults;
    QTest::newRow("empty store") << OptText() << OptText() << OptText() << defaults;
    // The settings are read as a whole: one valid text does not override its own default while the
    // other two are missing. The next row shows the same for an empty text.
    QTest::newRow("only checkin mode stored") << OptText("CheckinMode.checkOut") << OptText() << OptText() << defaults;
    QTest::newRow("one empty text") << OptText("CheckinMode.checkOut") << OptText("") << OptText("PrintMode.Manual")
                                    << defaults;
    QTest::newRow("full textual forms")
        << OptText("CheckinMode.checkOut") << OptText("EscortCheckinMode.manualSelection")
        << OptText("PrintMode.AutoOpenPrintDialog")
        << ScannerSettings{CheckinMode::checkOut, EscortCheckinMode::manualSelection, PrintMode::AutoOpenPrintDialog};
    // What stands before the dot is not compared, and the dot itself may be missing; the member
    // name alone decides.
    QTest::newRow("bare member and foreign prefix")
        << OptText("checkInAndOut") << OptText("Anything.mainGuestOnly") << OptText("Manual")
        << ScannerSettings{CheckinMode::checkInAndOut, EscortCheckinMode::mainGuestOnly, PrintMode::Manual};
}

void TestScannerSettings::readsStoredTexts()
{
    QFETCH(OptText, checkin);
    QFETCH(OptText, escort);
    QFETCH(OptText, print);
    QFETCH(ScannerSettings, expected);
    store(QStringLiteral("scanner_checkin_mode"), checkin);
    store(QStringLiteral("scanner_escort_checkin_mode"), escort);
    store(QStringLiteral("scanner_print_mode"), print);

    const ScannerSettings read = Async::waitFor(locate<ScannerSettingsService>().getScannerSettings());
    QVERIFY(read == expected);
}

void TestScannerSettings::failsOnTextNamingNoMember_data()
{
    QTest::addColumn<QString>("checkin");
    QTest::addColumn<QString>("print");
    // Member names are compared with their case, so "CheckIn" is not taken for "checkIn".
    QTest::newRow("wrong case") << "CheckinMode.CheckIn" << "PrintMode.Manual";
    QTest::newRow("no such member") << "CheckinMode.checkSideways" << "PrintMode.Manual";
    QTest::newRow("second dot") << "CheckinMode.checkIn.x" << "PrintMode.Manual";
    QTest::newRow("print mode lower case") << "CheckinMode.checkIn" << "PrintMode.manual";
}

void TestScannerSettings::failsOnTextNamingNoMember()
{
    QFETCH(QString, checkin);
    QFETCH(QString, print);
    store(QStringLiteral("scanner_checkin_mode"), checkin);
    // Always stored with a usable text, because a missing one would give the defaults instead of
    // the failure. The cause is thus one of the other two.
    store(QStringLiteral("scanner_escort_checkin_mode"), QStringLiteral("EscortCheckinMode.all"));
    store(QStringLiteral("scanner_print_mode"), print);
    // The exception arises in the asynchronous read and has to come out of waitFor(). Unknown text
    // must not fall back to the defaults silently.
    QVERIFY_THROWS_EXCEPTION(Failure, Async::waitFor(locate<ScannerSettingsService>().getScannerSettings()));
}

void TestScannerSettings::writeThenReadGivesEqualRecord()
{
    auto &service = locate<ScannerSettingsService>();
    for (CheckinMode checkin : kCheckinModes) {
        for (EscortCheckinMode escort : kEscortCheckinModes) {
            for (PrintMode print : kPrintModes) {
                // Tries each combination of the three modes. Nothing is reset inside the loops, so
                // each write also has to replace what the one before it left.
                const ScannerSettings written{checkin, escort, print};
                Async::waitFor(service.setScannerSettings(written));
                QVERIFY(Async::waitFor(service.getScannerSettings()) == written);
            }
        }
    }
}

void TestScannerSettings::writeStoresTextualForms()
{
    // A round trip would still succeed if writer and reader agreed on a wrong text, so the stored
    // forms are compared literally here. They keep the prefix, although reading does not need it.
    Async::waitFor(locate<ScannerSettingsService>().setScannerSettings(
        {CheckinMode::checkOut, EscortCheckinMode::manualSelection, PrintMode::AutoOpenPrintDialog}));
    // Read the file itself, as another process would.
    QSettings file(AppFixture::preferencesFile(), QSettings::IniFormat);
    QCOMPARE(file.value("scanner_checkin_mode").toString(), QStringLiteral("CheckinMode.checkOut"));
    QCOMPARE(file.value("scanner_escort_checkin_mode").toString(), QStringLiteral("EscortCheckinMode.manualSelection"));
    QCOMPARE(file.value("scanner_print_mode").toString(), QStringLiteral("PrintMode.AutoOpenPrintDialog"));
}

VANTORA_TEST_GUILESS_MAIN(TestScannerSettings)
#include "tst_scanner_settings.moc"
