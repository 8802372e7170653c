/*
 * Checks the exact address strings that the ticket and name-tag services build from the stored
 * domain, the visitor id and the guest flags. One table drives both services, so each row states
 * the two addresses expected for the same input. A separate test covers the domain itself: none
 * stored, and one without a closing slash. Nothing is downloaded; only the strings are compared.
 */
#include "app_fixture.h"
#include "locator.h"
#include "platform/async.h"
#include "platform/preferences_store.h"
#include "services/domain_service.h"
#include "services/name_tag_service.h"
#include "services/ticket_service.h"
#include "test_main.h"

#include <QTest>

// The ticket and name-tag addresses for the whole registration, the main
// guest and one escort.
class TestDocumentUrls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each table row as well, so no row sees a domain stored by an
    // earlier one.
    void init() { AppFixture::resetAll(); }

    void buildsAddresses_data();
    void buildsAddresses();
    void usesBuiltInAddressWhenNoneIsStored();
};

void TestDocumentUrls::buildsAddresses_data()
{
    // The names and types here must match the QFETCH lines in buildsAddresses(), which look the
    // columns up at run time.
    QTest::addColumn<QString>("visitorId");
    QTest::addColumn<bool>("isMainGuest");
    QTest::addColumn<bool>("isEscort");
    QTest::addColumn<qint64>("escortNumber");
    QTest::addColumn<QString>("ticketUrl");
    QTest::addColumn<QString>("nameTagUrl");

    // Both prefixes begin with the domain that buildsAddresses() stores, so a change to one needs
    // the same change in the other.
    const QString ticket = QStringLiteral("https://events.example/proxy/api/download/visitor/");
    const QString tag = QStringLiteral("https://events.example/proxy/api/labels/visitorLabel/");
    QTest::newRow("whole registration") << "v-17" << false << false << qint64(0)
                                        << ticket + "v-17/invitation" << tag + "v-17";
    QTest::newRow("main guest") << "v-17" << true << false << qint64(0)
                                << ticket + "v-17/invitation?type=main" << tag + "v-17?type=main";
    // With both flags set, the main guest is chosen and the escort number 3 does not appear in the
    // address.
    QTest::newRow("main guest wins over escort") << "v-17" << true << true << qint64(3)
                                                 << ticket + "v-17/invitation?type=main" << tag + "v-17?type=main";
    // Zero is a real escort number: it must show up as escort=0 and not be taken for "no escort".
    QTest::newRow("escort 0") << "v-17" << false << true << qint64(0)
                              << ticket + "v-17/invitation?type=escort&escort=0" << tag + "v-17?type=escort&escort=0";
    QTest::newRow("escort 12") << "v-17" << false << true << qint64(12)
                               << ticket + "v-17/invitation?type=escort&escort=12"
                               << tag + "v-17?type=escort&escort=12";
    // The flag decides, not the number: 5 without isEscort gives the address of the whole
    // registration.
    QTest::newRow("escort number ignored without isEscort") << "v-17" << false << false << qint64(5)
                                                            << ticket + "v-17/invitation" << tag + "v-17";
    // An empty id is not rejected. The ticket address then has two slashes in a row, and the
    // name-tag address ends after its slash.
    QTest::newRow("empty visitor id") << "" << false << false << qint64(0)
                                      << ticket + "/invitation" << tag;
    // The space, the slash, the umlaut and the question mark are expected as they are, without
    // percent-encoding.
    QTest::newRow("visitor id inserted unchanged") << "a b/ä?x" << false << false << qint64(0)
                                                   << ticket + "a b/ä?x/invitation" << tag + "a b/ä?x";
}

void TestDocumentUrls::buildsAddresses()
{
    QFETCH(QString, visitorId);
    QFETCH(bool, isMainGuest);
    QFETCH(bool, isEscort);
    QFETCH(qint64, escortNumber);
    QFETCH(QString, ticketUrl);
    QFETCH(QString, nameTagUrl);
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), QStringLiteral("https://events.example/"));

    QCOMPARE(Async::waitFor(locate<TicketService>().getIndividualTicketUrl(visitorId, isMainGuest, isEscort,
                                                                           escortNumber)),
             ticketUrl);
    QCOMPARE(Async::waitFor(locate<NameTagService>().getNameTagsUrl(visitorId, isMainGuest, isEscort, escortNumber)),
             nameTagUrl);
}

void TestDocumentUrls::usesBuiltInAddressWhenNoneIsStored()
{
    // The expected text is built from the service's own base address, so this test checks that the
    // fallback is used, not what its value is.
    const QString base = DomainService::productionBaseUrl();
    QCOMPARE(Async::waitFor(locate<TicketService>().getIndividualTicketUrl(QStringLiteral("v-1"), false, true, 2)),
             base + QStringLiteral("proxy/api/download/visitor/v-1/invitation?type=escort&escort=2"));
    // A typed address without the closing slash is used as it stands.
    PreferencesStore::instance().setString(QStringLiteral("current_domain"), QStringLiteral("http://host:8080"));
    QCOMPARE(Async::waitFor(locate<NameTagService>().getNameTagsUrl(QStringLiteral("v-1"), false, false, 0)),
             QStringLiteral("http://host:8080proxy/api/labels/visitorLabel/v-1"));
}

// A QCoreApplication is enough, as no window is made. The .moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
VANTORA_TEST_GUILESS_MAIN(TestDocumentUrls)
#include "tst_document_urls.moc"
