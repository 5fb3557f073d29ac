/*
 * Pins the stored bytes, the defaults, the printed text and the failure behaviour of the server
 * option records and of the directory field mapping. A record is written as a flat ArgList in
 * fixed field order, and reading takes the elements back by index, so most slots build or alter
 * such a list and then look at the record and at the captured log. A field of the wrong type or a
 * missing one gives a null record and a critical message, while surplus elements at the end are
 * ignored. The log capture must exist before the read under test, or its messages are missed.
 */
#include "persistent_data_entities/directory_field_mapping.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/push_notification_options.h"
#include "persistent_data_entities/self_signed_ssl_certificate_options.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

namespace {

// Every field read back, so a test can compare a record as a whole.
QString fields(const DirectoryServerOptions &o)
{
    // The four texts go into one arg call, which fills their places in a single pass, so a percent
    // sign in one of them is not taken for a place marker. The mapping goes in as hex, which makes
    // its comparison exact to the byte.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
        .arg(o.isNull())
        .arg(o.isDirectoryServerEnabled())
        .arg(o.hostPort().host())
        .arg(o.hostPort().port())
        .arg(o.isSslEnabled())
        .arg(o.adminDn(), o.adminPassword(), o.baseDnForUserAuth(), o.attrNameForUserAuth())
        .arg(o.isUserSyncEnabled())
        .arg(o.userSyncIntervalInMillis())
        .arg(QString::fromLatin1(o.fieldMapping().toByteArray().toHex()));
}

// The password is part of this text although toString leaves it out, so comparing by toString
// would not notice a password lost in a round trip.
QString fields(const SmtpServerOptions &o)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(o.isNull())
        .arg(o.smtpServerHost())
        .arg(o.smtpServerPort())
        .arg(o.userName(), o.password(), o.senderEmail(), o.senderDisplayName())
        .arg(o.useSmtpsProtocol())
        .arg(o.isUnencryptedSmtpConnectionAllowed());
}

// Port, SSL flag, interval and mapping differ from defaultOptions (389 not 636, off not on, 60000
// not 3600000), so a reader that fell back to the defaults would be caught.
DirectoryServerOptions sampleDirectory()
{
    DirectoryFieldMapping mapping;
    mapping.insert(UserPropertyKey::LastName, QStringLiteral("surname"));
    return DirectoryServerOptions(true, HostPort(QStringLiteral("ldap.local"), 389), false, QStringLiteral("cn=admin"),
                                  QStringLiteral("pw"), QStringLiteral("dc=x"), QStringLiteral("uid"), true, 60000,
                                  mapping);
}

} // namespace

class ServerOptionRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultMapping()
    {
        const DirectoryFieldMapping mapping = DirectoryFieldMapping::defaultMapping();
        QCOMPARE(mapping.attributeName(UserPropertyKey::LastName), QStringLiteral("sn"));
        // A property without a directory attribute gives an empty string, not an error. The same
        // holds for a mapping that was just constructed, as the last lookup of this group shows.
        QCOMPARE(mapping.attributeName(UserPropertyKey::DateOfBirth), QString());
        QCOMPARE(mapping.attributeName(UserPropertyKey::UserAvatar), QStringLiteral("thumbnailPhoto"));
        QCOMPARE(mapping.attributeName(UserPropertyKey::IsUserFromDirectoryServer), QString());
        QCOMPARE(DirectoryFieldMapping().attributeName(UserPropertyKey::IsUserFromDirectoryServer), QString());

        ArgList args;
        QVERIFY(ArgList::fromByteArray(mapping.toByteArray(), &args));
        // A mapping is stored as pairs of an Int16 key and a string name, so 28 elements are 14
        // pairs.
        QCOMPARE(args.count(), 28);
        test_support::LogCapture capture;
        QCOMPARE(DirectoryFieldMapping::fromByteArray(mapping.toByteArray()), mapping);
        // No bytes at all read as a list without pairs, which is a valid empty mapping and
        // therefore logs nothing.
        QCOMPARE(DirectoryFieldMapping::fromByteArray(QByteArray()), DirectoryFieldMapping());
        QVERIFY(capture.records().isEmpty());

        const QString text = mapping.toString();
        // Keys without an attribute name are printed too, as "Title=" shows. The rows of the next
        // test rely on this when they replace a piece of the empty text.
        QVERIFY(text.startsWith(QStringLiteral("DirectoryFieldMapping[Title=, FirstName=givenName, ")));
        QVERIFY(text.endsWith(QStringLiteral(", PostalAddresses=streetAddress, UserAvatar=thumbnailPhoto]")));
    }

    void mappingFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("logs");
        // The expected texts are made by changing one entry of the empty mapping's text, so the
        // rows need not repeat the whole key list.
        const QString emptyText = DirectoryFieldMapping().toString();

        ArgList one;
        one.appendInt16(2);
        one.appendString(QStringLiteral("gn"));
        QTest::newRow("one pair") << one.toByteArray() << QString(emptyText).replace("FirstName=,", "FirstName=gn,")
                                  << QStringList();

        // Key 2 now occurs twice. Pairs are applied in order, so the second name overwrites the
        // first, without a message.
        ArgList twice = one;
        twice.appendInt16(2);
        twice.appendString(QStringLiteral("later"));
        QTest::newRow("later pair wins") << twice.toByteArray()
                                         << QString(emptyText).replace("FirstName=,", "FirstName=later,")
                                         << QStringList();

        // The list holds 2, "gn", 4, so the name for key 4 would be at index 3, which is past the
        // end. The good first pair is dropped as well: the result is the empty mapping, not a
        // half-read one.
        ArgList dangling = one;
        dangling.appendInt16(4);
        QTest::newRow("key without name")
            << dangling.toByteArray() << emptyText << QStringList {"\"Cannot read QString by index 3\""};

        // An unknown number does not fail the read. Its name is kept under Undefined, which prints
        // ahead of Title, and one message reports the number.
        ArgList unknown;
        unknown.appendInt16(99);
        unknown.appendString(QStringLiteral("x"));
        QTest::newRow("unknown key becomes Undefined")
            << unknown.toByteArray() << QString(emptyText).replace("[Title=", "[Undefined=x, Title=")
            << QStringList {"Unexpected intValue: 99"};

        // The explicit length makes this a single byte. It does not parse as a list, so the
        // failure comes before any pair is looked at. The escaped quotes belong to the expected
        // message.
        QTest::newRow("not a list") << QByteArray("\xff", 1) << emptyText
                                    << QStringList {"\"Cannot create ArgList from QByteArray\""};
    }
    void mappingFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, logs);
        test_support::LogCapture capture;
        const DirectoryFieldMapping mapping = DirectoryFieldMapping::fromByteArray(bytes);
        QCOMPARE(mapping.toString(), expectedText);
        QCOMPARE(capture.messages(), logs);
    }

    void undefinedKeyIsWrittenUnderZero()
    {
        DirectoryFieldMapping mapping;
        mapping.insert(UserPropertyKey::Undefined, QStringLiteral("x"));
        ArgList args;
        QVERIFY(ArgList::fromByteArray(mapping.toByteArray(), &args));
        // The start value -1 differs from the expected 0, so a getter that wrote nothing could not
        // pass. Together with the unknown-key row above this means that a key such as 99 is read
        // as Undefined and written back as 0: the old number is not kept.
        qint16 firstKey = -1;
        QVERIFY(args.getInt16(0, &firstKey));
        QCOMPARE(firstKey, qint16(0));
    }

    // The bytes are spelled out because a round trip alone would still pass if writer and reader
    // changed together, and records already stored would then no longer be readable.
    void fixedForms()
    {
        // A bool takes two bytes, the tag 01 and then its value, so true is 01 01.
        QCOMPARE(PushNotificationOptions(true).toByteArray(), QByteArray::fromHex("0101"));
        QCOMPARE(UserSelfRegistrationOptions(true, false).toByteArray(), QByteArray::fromHex("01010100"));
        // A byte array is the tag 18, a four-byte length with the low byte first, and the content:
        // "c" gives 18, 01 00 00 00, 63. An empty key still takes its tag and a zero length.
        QCOMPARE(SelfSignedSslCertificateOptions(QByteArray("c"), QByteArray()).toByteArray(),
                 QByteArray::fromHex("1801000000631800000000"));
        QCOMPARE(ServerSslOptions(true, QStringLiteral("a"), QString(), QString()).toByteArray(),
                 QByteArray::fromHex("01011a01000000611a000000001a00000000"));
        // Port 25 is written as 05 19 00, a tag and two bytes with the low one first. The four
        // empty strings keep their places, since the reader goes by index and a skipped field
        // would shift the ones behind it.
        QCOMPARE(SmtpServerOptions(QStringLiteral("h"), 25, QString(), QString(), QString(), QString(), true, false)
                     .toByteArray(),
                 QByteArray::fromHex("1a0100000068051900"
                                     "1a000000001a000000001a000000001a00000000"
                                     "01010100"));
        ArgList directory;
        QVERIFY(ArgList::fromByteArray(sampleDirectory().toByteArray(), &directory));
        // The constructor takes ten arguments, but host and port are stored as two elements, which
        // makes 11. The mapping is the last of them, at index 10, packed as a byte array.
        QCOMPARE(directory.count(), 11);
        QByteArray mappingBytes;
        QVERIFY(directory.getByteArray(10, &mappingBytes));
        QCOMPARE(mappingBytes, sampleDirectory().fieldMapping().toByteArray());
    }

    void nullRecordForms()
    {
        test_support::LogCapture capture;
        // These two types have a stored form for null: zero bytes, which read back as null and
        // leave no message.
        QCOMPARE(DirectoryServerOptions().toByteArray(), QByteArray());
        QCOMPARE(SelfSignedSslCertificateOptions().toByteArray(), QByteArray());
        QVERIFY(DirectoryServerOptions::fromByteArray(QByteArray()).isNull());
        QVERIFY(SelfSignedSslCertificateOptions::fromByteArray(QByteArray()).isNull());
        QVERIFY(capture.records().isEmpty());

        // The other four write their false and empty values and read back not null.
        QCOMPARE(PushNotificationOptions().toByteArray(), QByteArray::fromHex("0100"));
        // Null does not survive the round trip for these types. A null push record writes 01 00
        // and comes back as a present record whose flag is false.
        QVERIFY(!PushNotificationOptions::fromByteArray(PushNotificationOptions().toByteArray()).isNull());
        QVERIFY(!ServerSslOptions::fromByteArray(ServerSslOptions().toByteArray()).isNull());
        QVERIFY(!UserSelfRegistrationOptions::fromByteArray(UserSelfRegistrationOptions().toByteArray()).isNull());
        const SmtpServerOptions smtp = SmtpServerOptions::fromByteArray(SmtpServerOptions().toByteArray());
        QVERIFY(!smtp.isNull());
        QCOMPARE(smtp.smtpServerPort(), quint16(0));
        QVERIFY(capture.records().isEmpty());
    }

    // For these four types zero bytes are a list that lacks its first element, so the read fails
    // at index 0 with one message per call, in call order. The SMTP message names QString because
    // the host is stored first.
    void emptyBytesAreAnEmptyList()
    {
        test_support::LogCapture capture;
        QVERIFY(PushNotificationOptions::fromByteArray(QByteArray()).isNull());
        QVERIFY(ServerSslOptions::fromByteArray(QByteArray()).isNull());
        QVERIFY(SmtpServerOptions::fromByteArray(QByteArray()).isNull());
        QVERIFY(UserSelfRegistrationOptions::fromByteArray(QByteArray()).isNull());
        QCOMPARE(capture.messages(),
                 (QStringList {"\"Cannot read bool by index 0\"", "\"Cannot read bool by index 0\"",
                               "\"Cannot read QString by index 0\"", "\"Cannot read bool by index 0\""}));
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void readsBack()
    {
        test_support::LogCapture capture;
        QVERIFY(PushNotificationOptions::fromByteArray(QByteArray::fromHex("0101")).isPushNotificationsEnabled());
        const UserSelfRegistrationOptions selfRegistration =
            UserSelfRegistrationOptions::fromByteArray(QByteArray::fromHex("01010100"));
        QVERIFY(selfRegistration.isUserSelfRegistrationEnabled() && !selfRegistration.isEmailVerificationRequired());

        const DirectoryServerOptions defaults = DirectoryServerOptions::defaultOptions();
        // The comparison goes through fields so that the admin password, which toString does not
        // show, is covered too.
        QCOMPARE(fields(DirectoryServerOptions::fromByteArray(defaults.toByteArray())), fields(defaults));
        QCOMPARE(fields(DirectoryServerOptions::fromByteArray(sampleDirectory().toByteArray())),
                 fields(sampleDirectory()));

        const SmtpServerOptions smtp(QStringLiteral("mail"), 465, QStringLiteral("u"), QStringLiteral("p"),
                                     QStringLiteral("s@x"), QStringLiteral("S"), true, true);
        QCOMPARE(fields(SmtpServerOptions::fromByteArray(smtp.toByteArray())), fields(smtp));

        const ServerSslOptions ssl(true, QStringLiteral("cert"), QStringLiteral("key"), QStringLiteral("phrase"));
        const ServerSslOptions sslBack = ServerSslOptions::fromByteArray(ssl.toByteArray());
        // The key and its pass phrase are checked by getter, since the record's text shows
        // neither.
        QCOMPARE(sslBack.caCertificatePrivateKey(), QStringLiteral("key"));
        QCOMPARE(sslBack.privateKeyPassword(), QStringLiteral("phrase"));

        const SelfSignedSslCertificateOptions selfSigned(QByteArray("C"), QByteArray("K"));
        QCOMPARE(SelfSignedSslCertificateOptions::fromByteArray(selfSigned.toByteArray()).privateKeyInPem(),
                 QByteArray("K"));
        QVERIFY(capture.records().isEmpty());
    }

    void wrongElementGivesNull()
    {
        ArgList args;
        args.appendString(QStringLiteral("h"));
        // The value 25 would fit a quint16, but the element's type has to match exactly. Reading
        // stops at the first bad element, so one message appears although the later fields are
        // missing as well.
        args.appendInt32(25);
        test_support::LogCapture capture;
        QVERIFY(SmtpServerOptions::fromByteArray(args.toByteArray()).isNull());
        QCOMPARE(capture.messages(), QStringList {"\"Cannot read quint16 by index 1\""});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);

        // Without the clear, the SMTP message would still be in the list compared below.
        capture.clear();
        // The single bool is taken as the enabled flag, and the host expected at index 1 is then
        // missing.
        QVERIFY(DirectoryServerOptions::fromByteArray(QByteArray::fromHex("0101")).isNull());
        QCOMPARE(capture.messages(), QStringList {"\"Cannot read QString by index 1\""});
    }

    void extraElementIsIgnored()
    {
        QByteArray bytes = UserSelfRegistrationOptions(true, true).toByteArray();
        // One more element is put behind the two flags. A reader must not require an exact count,
        // or it would reject this longer record.
        bytes += QByteArray::fromHex("0600000000");
        test_support::LogCapture capture;
        QVERIFY(UserSelfRegistrationOptions::fromByteArray(bytes).isEmailVerificationRequired());
        QByteArray directory = sampleDirectory().toByteArray() + QByteArray::fromHex("0101");
        QCOMPARE(fields(DirectoryServerOptions::fromByteArray(directory)), fields(sampleDirectory()));
        QVERIFY(capture.records().isEmpty());
    }

    void unreadableMappingKeepsOptions()
    {
        ArgList args;
        QVERIFY(ArgList::fromByteArray(sampleDirectory().toByteArray(), &args));
        // The mapping is the last element, so removing it and appending another byte array puts
        // the replacement at index 10 again, with the ten fields before it untouched.
        QVERIFY(args.removeLast());
        args.appendByteArray(QByteArray::fromHex("0402"));
        test_support::LogCapture capture;
        const DirectoryServerOptions options = DirectoryServerOptions::fromByteArray(args.toByteArray());
        QVERIFY(!options.isNull());
        // A mapping that cannot be read costs its own content and one message, not the surrounding
        // options. This differs from a bad direct field, which makes the record null.
        QCOMPARE(options.fieldMapping(), DirectoryFieldMapping());
        QCOMPARE(capture.records().size(), 1);
    }

    void defaults()
    {
        const DirectoryServerOptions &directory = DirectoryServerOptions::defaultOptions();
        // Equal addresses show that one shared object is returned at every call, so holding a
        // reference to it is fine.
        QCOMPARE(&directory, &DirectoryServerOptions::defaultOptions());
        QVERIFY(!directory.isNull());
        QVERIFY(!directory.isDirectoryServerEnabled());
        QCOMPARE(directory.hostPort().port(), quint16(636));
        QVERIFY(!directory.hostPort().isNull());
        QVERIFY(directory.isSslEnabled());
        QVERIFY(directory.isUserSyncEnabled());
        // One hour in milliseconds: 60 * 60 * 1000.
        QCOMPARE(directory.userSyncIntervalInMillis(), qint64(3600000));
        QCOMPARE(directory.fieldMapping(), DirectoryFieldMapping::defaultMapping());

        QCOMPARE(SmtpServerOptions::defaultOptions().smtpServerPort(), quint16(587));
        QVERIFY(!SmtpServerOptions::defaultOptions().useSmtpsProtocol());
        QVERIFY(PushNotificationOptions::defaultOptions().isPushNotificationsEnabled());
        QVERIFY(!ServerSslOptions::defaultOptions().isNull());
        QVERIFY(!ServerSslOptions::defaultOptions().isUseCaCertificateForSsl());
        QVERIFY(!UserSelfRegistrationOptions::defaultOptions().isUserSelfRegistrationEnabled());

        // A default-constructed record is not the same as defaultOptions: it has port 0, a null
        // host and SSL off, where the defaults have port 636 and SSL on.
        QCOMPARE(DirectoryServerOptions().hostPort().port(), quint16(0));
        QVERIFY(DirectoryServerOptions().hostPort().isNull());
        QVERIFY(!DirectoryServerOptions().isSslEnabled());
        QCOMPARE(SmtpServerOptions().smtpServerPort(), quint16(0));
        QVERIFY(!PushNotificationOptions().isPushNotificationsEnabled());
    }

    void texts()
    {
        QCOMPARE(PushNotificationOptions(true).toString(),
                 QStringLiteral("PushNotificationOptions[m_isPushNotificationsEnabled=true]"));
        QCOMPARE(UserSelfRegistrationOptions().toString(), QStringLiteral("UserSelfRegistrationOptions[Null]"));
        // The byte arrays show up as sizes, 5 and 3, and not as content.
        QCOMPARE(SelfSignedSslCertificateOptions(QByteArray(5, 'c'), QByteArray(3, 'k')).toString(),
                 QStringLiteral("SelfSignedSslCertificateOptions[m_caCertificateInPem.size()=5, "
                                "m_privateKeyInPem.size()=3]"));
        // The certificate is printed, while KEY and PASS must not appear in any form.
        QCOMPARE(
            ServerSslOptions(true, QStringLiteral("CERT"), QStringLiteral("KEY"), QStringLiteral("PASS")).toString(),
            QStringLiteral("ServerSslOptions[m_isUseCaCertificateForSsl=true, m_caCertificateInPem=CERT]"));
        QCOMPARE(SmtpServerOptions(QStringLiteral("h"), 25, QStringLiteral("u"), QStringLiteral("p"),
                                   QStringLiteral("e"), QStringLiteral("n"), false, true)
                     .toString(),
                 QStringLiteral("SmtpServerOptions[m_smtpServerHost=h, m_smtpServerPort=25, m_userName=u, "
                                "m_senderEmail=e, m_senderDisplayName=n, m_useSmtpsProtocol=false, "
                                "m_isUnencryptedSmtpConnectionAllowed=true]"));
        // The host and mapping parts come from their own toString, so a change of those formats
        // does not break this check. The password "pw" has no entry in the expected text.
        QCOMPARE(sampleDirectory().toString(),
                 QStringLiteral("DirectoryServerOptions[m_isDirectoryServerEnabled=true, m_hostPort=")
                     + HostPort(QStringLiteral("ldap.local"), 389).toString()
                     + QStringLiteral(", m_isSslEnabled=false, m_adminDn=cn=admin, m_baseDnForUserAuth=dc=x, "
                                      "m_attrNameForUserAuth=uid, m_isUserSyncEnabled=true, "
                                      "m_userSyncIntervalInMillis=60000, m_fieldMapping=")
                     + sampleDirectory().fieldMapping().toString() + QLatin1Char(']'));
    }
};

TOLVAR_TEST_CLASS(ServerOptionRecordsTest)
#include "tst_server_option_records.moc"
