// Which proxy settings of the environment the calls cannot use, and that the
// log line about them never carries the credentials.
#include "platform/proxy_environment.h"
#include "test_main.h"

#include <QTest>

class TestProxyEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { init(); }
    void httpsProxyAddressesAreNamed_data();
    void httpsProxyAddressesAreNamed();
};

void TestProxyEnvironment::init()
{
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TestProxyEnvironment::httpsProxyAddressesAreNamed_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("lines");
    const QString line =
        QStringLiteral("Proxy setting not used: %1 names https://proxy.example:3128; a proxy is spoken "
                       "to in plain HTTP, write http://proxy.example:3128 (credentials as "
                       "user:password@ before the host)");
    QTest::newRow("https:// with credentials")
        << QByteArray("https_proxy") << QByteArray("https://kasse:Geheim-17@proxy.example:3128")
        << QStringList {line.arg(QStringLiteral("https_proxy"))};
    QTest::newRow("in capitals") << QByteArray("HTTPS_PROXY") << QByteArray("https://proxy.example:3128")
                                 << QStringList {line.arg(QStringLiteral("HTTPS_PROXY"))};
    QTest::newRow("http:// is used") << QByteArray("https_proxy")
                                     << QByteArray("http://kasse:Geheim-17@proxy.example:3128") << QStringList();
    QTest::newRow("without a scheme") << QByteArray("http_proxy") << QByteArray("proxy.example:3128") << QStringList();
    QTest::newRow("none") << QByteArray("https_proxy") << QByteArray() << QStringList();
}

void TestProxyEnvironment::httpsProxyAddressesAreNamed()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, lines);
    qputenv(variable.constData(), value);
    const QStringList found = ProxyEnvironment::unusedSettings();
    QCOMPARE(found, lines);
    QVERIFY(!found.join(u'\n').contains(QStringLiteral("Geheim-17")));
}

VANTORA_TEST_GUILESS_MAIN(TestProxyEnvironment)
#include "tst_proxy_environment.moc"
