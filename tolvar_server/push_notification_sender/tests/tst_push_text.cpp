/*
 * Pins down the text helpers behind push messages by exact expected values. Most tests are table
 * driven: a slot ending in _data adds named rows, and the slot of the same name without the ending
 * fetches one row and compares the helper's result. The encryption tests make the round trip from
 * JSON to Base64 text and back, since the output differs on each call. The last tests fix how ids
 * and the two notification records are written as text.
 */
#include "push_notification_sender/impl/push_text.h"
#include "push_notification_sender/impl/push_token_manager.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_network/aes_crypt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace push_notification_sender_impl;

class PushTextTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a whole input and the exact text expected. References that can't be decoded must
    // come out unchanged, while tags are cut without putting a space or line break in their place.
    void htmlToPlainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("amp lt gt between words") << "a &amp; b &lt; c &gt; d"
                                                 << "a & b < c > d";
        QTest::newRow("decimal 65") << "x&#65;y"
                                    << "xAy";
        QTest::newRow("hex x41") << "x&#x41;y"
                                 << "xAy";
        QTest::newRow("hex X41") << "x&#X41;y"
                                 << "xAy";
        // Code point 0 is refused, so the reference is kept as typed and no zero character gets
        // into the text.
        QTest::newRow("zero stays") << "a&#0;b"
                                    << "a&#0;b";
        QTest::newRow("0x110000 stays") << "a&#x110000;b"
                                        << "a&#x110000;b";
        // 0x10FFFF is the last Unicode code point, so this row and the one above mark both sides
        // of the upper limit. The result is a surrogate pair, two QChars long.
        QTest::newRow("0x10FFFF decodes") << "&#x10FFFF;" << QString::fromUcs4(U"\U0010FFFF");
        QTest::newRow("not a number stays") << "&#1a;"
                                            << "&#1a;";
        // Names are matched with their case: Eacute and eacute give different letters, and AMP
        // isn't taken for amp.
        QTest::newRow("name in capitals stays") << "&AMP; &Eacute;&eacute;" << QStringLiteral("&AMP; \u00C9\u00E9");
        QTest::newRow("unknown name stays") << "&nosuch;x"
                                            << "&nosuch;x";
        // No semicolon follows the ampersand, so everything up to the end counts as one unknown
        // reference and is kept, including the tags that would otherwise be removed.
        QTest::newRow("bare & takes the rest, tags and all") << "a & <b>bold</b>"
                                                             << "a & <b>bold</b>";
        QTest::newRow("unclosed < drops the rest") << "ab<c d"
                                                   << "ab";
        QTest::newRow("tags go, attributes too") << "<a href=\"x\">link</a>"
                                                 << "link";
        QTest::newRow("two paragraphs run together") << "<p>one</p><p>two</p>"
                                                     << "onetwo";
        QTest::newRow("spaces and breaks stay") << " a \n<br> b "
                                                << " a \n b ";
        QTest::newRow("lang rang apos") << "&lang;&rang;&apos;" << QStringLiteral("\u3008\u3009'");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("lone ampersand at the end") << "x&"
                                                   << "x&";
    }
    void htmlToPlainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        // The namespace is spelled out because the slot has the same name as the function under
        // test and would hide it inside the class.
        QCOMPARE(push_notification_sender_impl::htmlToPlainText(html), text);
    }

    // An empty result stands for "not decodable". The ampersand and the semicolon are both
    // optional here, so "amp;" and "&amp" each give "&".
    void decodeHtmlEntity_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("character");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("ampersand alone") << "&"
                                         << "";
        QTest::newRow("without ampersand") << "amp;"
                                           << "&";
        QTest::newRow("without semicolon") << "&amp"
                                           << "&";
        QTest::newRow("hash alone") << "&#;"
                                    << "";
        QTest::newRow("x alone") << "&#x;"
                                 << "";
        // 4294967361 is 2^32 + 65. A parser that kept only the low 32 bits would return "A", so
        // the empty result shows that overflow is noticed.
        QTest::newRow("above 32 bits") << "&#4294967361;"
                                       << "";
        // A lone surrogate has no valid UTF-8 form. The expected value is made by running its
        // three bytes through Qt's own decoder, so the row doesn't depend on how many replacement
        // characters Qt puts there.
        QTest::newRow("surrogate through UTF-8") << "&#xD800;" << QString::fromUtf8("\xED\xA0\x80");
        QTest::newRow("two bytes") << "&#233;" << QStringLiteral("\u00E9");
        QTest::newRow("four bytes") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    }
    void decodeHtmlEntity()
    {
        QFETCH(QString, reference);
        QFETCH(QString, character);
        QCOMPARE(push_notification_sender_impl::decodeHtmlEntity(reference), character);
    }

    void entityTableHas253OneCharacterEntries()
    {
        const QHash<QString, QString> &table = htmlEntityTable();
        QCOMPARE(table.size(), 253);
        // The size counts UTF-16 units, so no entry may need a surrogate pair. On failure the
        // entity's name is printed.
        for (auto it = table.begin(); it != table.end(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
        QCOMPARE(table.value(QStringLiteral("Aacute")), QStringLiteral("\u00C1"));
        QCOMPARE(table.value(QStringLiteral("aacute")), QStringLiteral("\u00E1"));
        QCOMPARE(table.value(QStringLiteral("euro")), QStringLiteral("\u20AC"));
    }

    // 4 x ceil((16 + n) / 3) characters, new each call, decrypting to the compact JSON.
    void encryptPushPayload_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("empty object") << QJsonObject();
        QTest::newRow("one member") << QJsonObject {{"b", "x"}};
        // QJsonObject keeps its keys sorted, so the order is body, title, userId whatever the
        // order here. The first letter of the title takes two bytes in UTF-8, which makes the byte
        // count differ from the character count.
        QTest::newRow("members sorted, non-ASCII")
            << QJsonObject {{"title", QStringLiteral("Åsa")}, {"body", "a < b"}, {"userId", "7"}};
    }
    void encryptPushPayload()
    {
        QFETCH(QJsonObject, payload);
        // A new key for each row, shared by both encryptions, so the texts can't differ because of
        // the key.
        const QByteArray key = AesCrypt::generateKey();
        const QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        const QString first = push_notification_sender_impl::encryptPushPayload(payload, key);
        const QString second = push_notification_sender_impl::encryptPushPayload(payload, key);
        // Adding 2 before the integer division rounds up. The empty object is 2 bytes of JSON: (16
        // + 2 + 2) / 3 = 6 groups, 24 characters. The one-member object is 9 bytes: 27 / 3 = 9
        // groups, 36 characters.
        QCOMPARE(first.size(), 4 * ((16 + json.size() + 2) / 3));
        QVERIFY(first != second);
        for (const QString &text : {first, second}) {
            // A new object for each text shows that decryption needs only the text and the key,
            // with nothing carried over from an earlier call.
            AesCrypt crypt;
            QCOMPARE(crypt.decrypt(QByteArray::fromBase64(text.toLatin1()), key), json);
        }
    }

    void encryptPushPayloadRefusesA31ByteKey()
    {
        // The capture must exist before the call, or the message would be missed. A 31-byte key
        // gives an empty result and exactly one critical line.
        test_support::LogCapture capture;
        QCOMPARE(push_notification_sender_impl::encryptPushPayload(QJsonObject {{"a", "b"}}, QByteArray(31, 'k')),
                 QString());
        QCOMPARE(capture.matching(QStringLiteral("Invalid crypt key size.")).size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Invalid crypt key size.")).first().type, QtCriticalMsg);
    }

    void idTexts()
    {
        QCOMPARE(serverIdText(QByteArray::fromHex("00ff10ab")), QStringLiteral("00ff10ab"));
        const QByteArray callId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QCOMPARE(callIdText(callId), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
        // A call id must be 16 bytes long. One byte less gives the all-zero UUID text, not a
        // shortened one.
        QCOMPARE(callIdText(callId.left(15)), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    }

    // Lengths only; the server id up to its first zero byte.
    void recordLogTexts()
    {
        // The explicit length 5 keeps the zero byte inside the array; without it the array would
        // end at "ab" and the cut in the log text would go untested.
        const TextMessagePushNotification text(ClientOsType::iOS, QStringLiteral("Title"),
                                               QStringLiteral("secret body"), QStringLiteral("devicetoken"), 3,
                                               QByteArray("ab\0cd", 5), 7, 8, 9, true, QByteArray(32, 'k'));
        QCOMPARE(text.toStringForLog(),
                 QStringLiteral("TextMessagePushNotification[m_clientOsType=iOS, m_title.size()=5, "
                                "m_content.size()=11, m_deviceToken.size()=11, m_unreadCount=3, "
                                "QString(m_serverId)=ab, m_userId=7, m_roomId=8, m_messageId=9, "
                                "m_useProductionApns=true, m_encryptionKey.size()=32]"));
        const VoIpPushNotification call(ClientOsType::Android, QByteArray("c\0d", 3), QByteArray("s\0t", 3),
                                        QStringLiteral("voiptoken"), QStringLiteral("Bo"), 1, 2, 3, false,
                                        QByteArray());
        // Both ids stop at their zero byte here too, so "c\0d" is logged as c. The caller's name
        // is written out in full, and an empty key shows as size 0.
        QCOMPARE(call.toString(),
                 QStringLiteral("VoIpPushNotification[m_clientOsType=Android, m_callId=c, m_serverId=s, "
                                "m_voIpDeviceToken.size()=9, m_callerUserName=Bo, m_callerUserId=1, "
                                "m_calleeUserId=2, m_roomId=3, m_useProductionApns=false, "
                                "m_encryptionKey.size()=0]"));
        QCOMPARE(TextMessagePushNotification().toStringForLog(),
                 QStringLiteral("TextMessagePushNotification[m_clientOsType=Unknown, m_title.size()=0, "
                                "m_content.size()=0, m_deviceToken.size()=0, m_unreadCount=0, QString(m_serverId)=, "
                                "m_userId=0, m_roomId=0, m_messageId=0, m_useProductionApns=false, "
                                "m_encryptionKey.size()=0]"));
    }
};

TOLVAR_TEST_CLASS(PushTextTest)

#include "tst_push_text.moc"
