/*
 * Checks the text forms that the network helpers give to IPv4 numbers, SSL errors and peer address
 * groups. The tests with a _data slot run once per row of their table, and the expected texts are
 * written out in full. The SSL error names are checked twice, against fixed samples and against
 * Qt's own enum, so a name that Qt adds or spells differently shows up here.
 */
#include "test_support/test_registry.h"
#include "vudov_network/network_util.h"
#include "vudov_network/peer_address_group.h"

#include <QTest>

class NetworkUtilTest : public QObject {
    Q_OBJECT

private slots:
    // The highest byte is printed first: 2130706433 is 0x7F000001 and gives 127.0.0.1. The "octet
    // order" row has four different bytes, so a swapped order cannot pass.
    void ipv4ToString_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loopback") << quint32(2130706433) << "127.0.0.1";
        QTest::newRow("zero") << quint32(0) << "0.0.0.0";
        QTest::newRow("private") << quint32(0xC0A80001) << "192.168.0.1";
        QTest::newRow("largest") << quint32(0xFFFFFFFF) << "255.255.255.255";
        QTest::newRow("octet order") << quint32(0x01020304) << "1.2.3.4";
    }
    void ipv4ToString()
    {
        QFETCH(quint32, address);
        QFETCH(QString, expected);
        QCOMPARE(NetworkUtil::ipv4ToString(address), expected);
    }

    // The rows take both ends of the named range, -1 and 36, and the values just outside it, -2
    // and 37, which come back as plain decimal numbers.
    void sslErrorName_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("-1") << -1 << "UnspecifiedError";
        QTest::newRow("0") << 0 << "NoError";
        QTest::newRow("9") << 9 << "SelfSignedCertificate";
        QTest::newRow("22") << 22 << "HostNameMismatch";
        QTest::newRow("31 keeps its spelling") << 31 << "OcspSigRequred";
        QTest::newRow("36") << 36 << "OcspStatusUnknown";
        QTest::newRow("37") << 37 << "37";
        QTest::newRow("-2") << -2 << "-2";
    }
    void sslErrorName()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(NetworkUtil::sslErrorName(QSslError::SslError(value)), expected);
    }

    // Every name Qt knows matches ours.
    void namesMatchQt()
    {
        const QMetaObject &meta = QSslError::staticMetaObject;
        const QMetaEnum metaEnum = meta.enumerator(meta.indexOfEnumerator("SslError"));
        // An enum that Qt does not register is looked up as index -1 and gives an invalid
        // QMetaEnum; without the skip the loop would check nothing and still pass.
        if (!metaEnum.isValid())
            QSKIP("QSslError::SslError is not a meta enum in this Qt");
        for (int i = 0; i < metaEnum.keyCount(); ++i)
            QCOMPARE(NetworkUtil::sslErrorName(QSslError::SslError(metaEnum.value(i))),
                     QString::fromLatin1(metaEnum.key(i)));
    }

    // The description is taken from Qt at run time, so only the frame around it is fixed: name and
    // text for one error, braces and ", " for a list, and "{}" for an empty one.
    void sslErrorsToString()
    {
        const QSslError expired(QSslError::CertificateExpired);
        const QSslError mismatch(QSslError::HostNameMismatch);
        const QString expiredText =
            QStringLiteral("QSslError[error=CertificateExpired, errorString=") + expired.errorString() + "]";
        const QString mismatchText =
            QStringLiteral("QSslError[error=HostNameMismatch, errorString=") + mismatch.errorString() + "]";
        QCOMPARE(NetworkUtil::sslErrorToString(expired), expiredText);
        QCOMPARE(NetworkUtil::sslErrorsToString({expired, mismatch}), "{" + expiredText + ", " + mismatchText + "}");
        QCOMPARE(NetworkUtil::sslErrorsToString({}), QStringLiteral("{}"));
    }
    // One key per group: an IPv4 address alone, an IPv6 one by its /64.
    void peerAddressGroup_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("IPv4 alone") << "192.0.2.7"
                                    << "192.0.2.7";
        QTest::newRow("IPv4 neighbour apart") << "192.0.2.8"
                                              << "192.0.2.8";
        QTest::newRow("IPv4-mapped as IPv4") << "::ffff:192.0.2.7"
                                             << "192.0.2.7";
        QTest::newRow("IPv6 by its /64") << "2001:db8:1:2:aaaa:bbbb:cccc:dddd"
                                         << "2001:db8:1:2::/64";
        QTest::newRow("IPv6 same /64") << "2001:db8:1:2::1"
                                       << "2001:db8:1:2::/64";
        QTest::newRow("IPv6 next /64") << "2001:db8:1:3::1"
                                       << "2001:db8:1:3::/64";
        // The only set bit of ::1 lies in the cleared half, so the key is the all-zero prefix.
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::/64";
        // A null string makes a null QHostAddress, whose key is empty and has no "/64" added.
        QTest::newRow("null") << QString() << QString();
    }
    void peerAddressGroup()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(PeerAddressGroup::keyOf(QHostAddress(address)), expected);
    }
};

TOLVAR_TEST_CLASS(NetworkUtilTest)
#include "tst_network_util.moc"
