/*
 * Checks the LDAP message layer octet by octet: encoding requests, decoding responses, and finding
 * message envelopes in a receive buffer. Qt Test pairs each slot with the slot of the same name
 * plus _data, and runs it once per row of that table. Request rows build a message and compare its
 * octets with hand-written BER. Response rows go the other way, from octets through
 * LDAPMessage::createFromByteArray to the decoded fields and the log lines written on the way.
 * Message content starts at the message ID here; the outer 30 header belongs to
 * LDAPMessageEnvelope, whose taking function is run over buffers cut in two.
 */
#include "asn1/asn1_arg_list.h"
#include "ldap/impl/ldap_message.h"
#include "ldap/impl/ldap_message_envelope.h"
#include "ldap/ldap_attribute.h"
#include "ldap/ldap_result.h"
#include "ldap/ldap_search_request.h"
#include "ldap_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace ldap_impl;
using ldap_test::responseContent;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a mistyped digit shortens the
// result instead of raising an error. Count the octets by hand when editing a row.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Comparing spaced upper-case text instead of raw octets makes a failed QCOMPARE print both sides
// readably. Expected strings compared with it must use the same form, such as "30 81 C8"; the
// library's own log lines use lower case.
QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

using MessageFactory = std::function<LDAPMessage *()>;

// Fixes all but the filter and the attributes, so the search rows share one run of octets: base 04
// 03 6F 3D 78, scope 0A 01 02, then dereferencing, size limit and time limit as zeros of four
// octets each, and 01 01 00 for the false flag.
LdapSearchRequest searchRequest(const QSharedPointer<LdapSearchFilter> &filter, const QStringList &attributes)
{
    return LdapSearchRequest(QStringLiteral("o=x"), LdapSearchRequest::WholeSubtree,
                             LdapSearchRequest::NeverDerefAliases, 0, 0, false, filter, attributes);
}

// The three leading elements of an LDAP result, in the order the decoder expects them: code,
// matched DN, diagnostic message. Empty strings still produce an element, 04 00, so the count
// stays at three.
Asn1ArgList resultArgs(int code, const QString &dn, const QString &message)
{
    Asn1ArgList args;
    // Written with four content octets: code 0 becomes 0A 04 00 00 00 00, as the log text of the
    // "search result reference" row shows. The hand-written rows use the short form 0A 01 00, so
    // both widths get read.
    args.appendEnumerated(code);
    args.appendOctetString(dn);
    args.appendOctetString(message);
    return args;
}

// Wraps each attribute in its own sequence and all of them in one outer sequence behind the DN.
// The attributes come ready made, which lets a row pass in a deliberately misshapen one.
Asn1ArgList entryArgs(const QString &dn, const QList<Asn1ArgList> &attributes)
{
    Asn1ArgList list;
    for (const Asn1ArgList &attribute : attributes)
        list.appendSequence(attribute);
    Asn1ArgList args;
    args.appendOctetString(dn);
    args.appendSequence(list);
    return args;
}

// Gives the name followed by a set of values, without the enclosing sequence, which entryArgs
// adds. An empty value list still yields a set, an empty one, and the attribute decodes with no
// values.
Asn1ArgList attributeArgs(const QString &name, const QList<QByteArray> &values)
{
    Asn1ArgList set;
    for (const QByteArray &value : values)
        set.appendOctetString(value);
    Asn1ArgList attribute;
    attribute.appendOctetString(name);
    attribute.appendSet(set);
    return attribute;
}

// An element with three length octets, the form slapd gives a content of
// 65536 octets or more; smaller contents get it too, which BER allows.
QByteArray threeOctetElement(char identifier, const QByteArray &content)
{
    // The length is split into its high, middle and low octet behind 83: 200,000 is 0x030D40 and
    // gives 83 03 0D 40, while 9 gives 83 00 00 09. Content must stay below 16 MiB, or the high
    // octet overflows. The header is five octets in either case.
    const int size = content.size();
    return QByteArray(1, identifier) + char(0x83) + char(size >> 16) + char((size >> 8) & 0xFF) + char(size & 0xFF)
           + content;
}

// One password-policy response control, as a directory attaches it.
Asn1ArgList passwordPolicyControls()
{
    // A control here is a sequence of its type and its value. The value is itself BER, an empty
    // sequence, carried inside an octet string as 04 02 30 00.
    Asn1ArgList control;
    control.appendOctetString(QStringLiteral("1.3.6.1.4.1.42.2.27.8.5.1"));
    control.appendOctetString(hex("3000"));
    Asn1ArgList controls;
    controls.appendSequence(control);
    return controls;
}

} // namespace
// QTest::addColumn and QFETCH keep column values by meta type, so the factory type has to be
// declared before the first table uses it. The macro specialises a Qt template and must therefore
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MessageFactory)

class TestLdapMessages : public QObject {
    Q_OBJECT

private slots:
    // Rows hold a factory and not a message, because table values are copied and kept by Qt Test.
    // The message is created only when its row runs, and the caller owns it. When changing an
    // expected value, adjust the length octets of all enclosing elements too.
    void requests_data()
    {
        QTest::addColumn<MessageFactory>("factory");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("bind") << MessageFactory(
            [] { return new LDAPMessageBindRequest(1, QStringLiteral("cn=a"), QStringLiteral("p\u00e9")); })
                              << hex("020101"
                                     "600E"
                                     "020103"
                                     "0404636E3D61"
                                     "8003"
                                     "70C3A9");
        QTest::newRow("unbind") << MessageFactory([] { return new LDAPMessageUnbindRequest(2); }) << hex("0201024200");
        // A delete request has no inner elements: the DN octets are the content of the operation
        // itself, so the identifier is 4A, primitive, and no 04 header precedes the name.
        QTest::newRow("delete") << MessageFactory([] { return new LDAPMessageDeleteRequest(5, QStringLiteral("o=x")); })
                                << hex("0201054A036F3D78");
        // The equality filter is the constructed element A3 holding attribute and value. The empty
        // attribute list must still appear as 30 00. Together the parts make 5+3+6+6+6+3+10+2 = 41
        // octets, hence 29.
        QTest::newRow("search, equality, no attributes") << MessageFactory([] {
            return new LDAPMessageSearchRequest(
                3, searchRequest(QSharedPointer<LdapSearchFilter>(new LdapSearchEqualityMatchFilter(
                                     QStringLiteral("uid"), LdapAttributeValue(QStringLiteral("a")))),
                                 {}));
        })
                                                         << hex("020103"
                                                                "6329"
                                                                "04036F3D78"
                                                                "0A0102"
                                                                "0A0400000000"
                                                                "020400000000"
                                                                "020400000000"
                                                                "010100"
                                                                "A308"
                                                                "0403756964"
                                                                "040161"
                                                                "3000");
        // A present filter is primitive: 87 carries the attribute name directly, with no octet
        // string inside. That takes 4 octets, and the attribute list 12, which gives 45 in all, or
        // 2D.
        QTest::newRow("search, present, two attributes") << MessageFactory([] {
            return new LDAPMessageSearchRequest(
                3, searchRequest(QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(QStringLiteral("cn"))),
                                 {QStringLiteral("cn"), QStringLiteral("mail")}));
        })
                                                         << hex("020103"
                                                                "632D"
                                                                "04036F3D78"
                                                                "0A0102"
                                                                "0A0400000000"
                                                                "020400000000"
                                                                "020400000000"
                                                                "010100"
                                                                "8702636E"
                                                                "300A"
                                                                "0402636E"
                                                                "04046D61696C");
        // Without a filter the operation is encoded empty, leaving out even the base DN and scope.
        // The message still counts as not null, since requests() checks that on this row too.
        QTest::newRow("search without filter")
            << MessageFactory([] { return new LDAPMessageSearchRequest(3, searchRequest({}, {QStringLiteral("cn")})); })
            << hex("020103"
                   "6300");
        // Lengths build up from the inside: two values of 3 octets make the set 06, the name and
        // the set make the attribute 0C, its header makes the list 0E, and the DN brings the
        // operation to 16.
        QTest::newRow("add") << MessageFactory([] {
            return new LDAPMessageAddRequest(
                4, QStringLiteral("cn=a"),
                {LdapAttribute(QStringLiteral("cn"),
                               {LdapAttributeValue(QByteArray("a")), LdapAttributeValue(QByteArray("b"))})});
        })
                             << hex("020104"
                                    "6816"
                                    "0404636E3D61"
                                    "300E"
                                    "300C"
                                    "0402636E"
                                    "3106"
                                    "040161"
                                    "040162");
        // Each change is a sequence of the operation kind, here 02 for Replace, and the attribute.
        // The attribute is nested one level deeper than in an add request, so the two encodings
        // are not interchangeable.
        QTest::newRow("modify") << MessageFactory([] {
            return new LDAPMessageModifyRequest(
                6, QStringLiteral("cn=a"),
                {LdapModifyOption(LdapModifyOption::Replace,
                                  LdapAttribute(QStringLiteral("sn"), {LdapAttributeValue(QByteArray("z"))}))});
        })
                                << hex("020106"
                                       "6618"
                                       "0404636E3D61"
                                       "3010"
                                       "300E"
                                       "0A0102"
                                       "3009"
                                       "0402736E"
                                       "3103"
                                       "04017A");
        // A null new superior is left out altogether instead of being sent as an empty element.
        // True is encoded as FF, the one value DER permits for it.
        QTest::newRow("modify dn, no new superior") << MessageFactory([] {
            return new LDAPMessageModifyDNRequest(7, QStringLiteral("cn=a"), QStringLiteral("cn=b"), true, QString());
        })
                                                    << hex("020107"
                                                           "6C0F"
                                                           "0404636E3D61"
                                                           "0404636E3D62"
                                                           "0101FF");
        // The new superior is tagged 80, context-specific, and adds 5 octets: the operation length
        // grows from 0F to 14.
        QTest::newRow("modify dn, new superior") << MessageFactory([] {
            return new LDAPMessageModifyDNRequest(7, QStringLiteral("cn=a"), QStringLiteral("cn=b"), false,
                                                  QStringLiteral("o=x"));
        })
                                                 << hex("020107"
                                                        "6C14"
                                                        "0404636E3D61"
                                                        "0404636E3D62"
                                                        "010100"
                                                        "80036F3D78");
        // The assertion value begins with a zero octet, so it is built with an explicit length.
        // The expected 04 02 00 7A shows that encoding does not stop at the zero.
        QTest::newRow("compare") << MessageFactory([] {
            return new LDAPMessageCompareRequest(8, QStringLiteral("cn=a"), QStringLiteral("sn"),
                                                 QByteArray("\x00z", 2));
        })
                                 << hex("020108"
                                        "6E10"
                                        "0404636E3D61"
                                        "3008"
                                        "0402736E"
                                        "0402007A");
        // BER integers are signed: 128 as the single octet 80 would read back as -128, so a
        // leading zero octet is needed and the ID takes 02 02 00 80.
        QTest::newRow("id 128 keeps its sign")
            << MessageFactory([] { return new LDAPMessageUnbindRequest(128); }) << hex("020200804200");
    }

    void requests()
    {
        QFETCH(MessageFactory, factory);
        QFETCH(QByteArray, expected);
        // The factory returns a bare pointer from new; holding it at once in a unique_ptr frees
        // the message even when a failing QCOMPARE returns early.
        const std::unique_ptr<LDAPMessage> message(factory());
        QCOMPARE(hexText(message->toByteArray()), hexText(expected));
        QVERIFY(!message->isNull());
    }

    // Counts the elements before encoding, so that the optional new superior is seen to be absent
    // from the argument list itself and not merely skipped while writing.
    void modifyDnElementCount()
    {
        const LDAPMessageModifyDNRequest without(1, QStringLiteral("cn=a"), QStringLiteral("cn=b"), true, QString());
        const LDAPMessageModifyDNRequest with(1, QStringLiteral("cn=a"), QStringLiteral("cn=b"), true,
                                              QStringLiteral("o=x"));
        QCOMPARE(without.protocolOpArgs().count(), 3);
        QCOMPARE(with.protocolOpArgs().count(), 4);
    }

    // Two negative operation numbers mark failures. With -1 a message object comes back but is
    // null, and its ID is -1 as well. With -2 no object comes back, so the ID and text columns of
    // those rows are placeholders that are not compared.
    void responses_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("protocolOp");
        QTest::addColumn<int>("messageId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("logs");
        const QStringList none;
        const Asn1ArgList success = resultArgs(0, QString(), QString());
        QTest::newRow("bind response 49")
            << responseContent(1, 1, resultArgs(49, QString(), QStringLiteral("bad"))) << 1 << 1
            << QStringLiteral("m_code=InvalidCredentials (49), m_dn=, m_diagnosticMessage=bad") << none;
        // These are the application numbers of the plain result responses besides bind: search
        // done, modify, add, delete, modify DN and compare. The ID 70000 does not fit in 16 bits,
        // so a narrowed ID would show up.
        for (int op : {5, 7, 9, 11, 13, 15})
            QTest::newRow(qPrintable(QStringLiteral("result response %1").arg(op)))
                << responseContent(70000, op, success) << op << 70000
                << QStringLiteral("m_code=Success (0), m_dn=, m_diagnosticMessage=") << none;
        QTest::newRow("compare true, matched dn")
            << responseContent(2, 15, resultArgs(6, QStringLiteral("o=x"), QString())) << 15 << 2
            << QStringLiteral("m_code=CompareTrue (6), m_dn=o=x, m_diagnosticMessage=") << none;
        // A fourth element behind the three result fields must not upset decoding. A null stands
        // in for whatever a server may append there.
        Asn1ArgList withReferral = success;
        withReferral.appendNull();
        QTest::newRow("extra elements ignored")
            << responseContent(3, 7, withReferral) << 7 << 3
            << QStringLiteral("m_code=Success (0), m_dn=, m_diagnosticMessage=") << none;
        // 9 is not among the known result codes, so two lines are logged in order: first the
        // rejected value, then the rejection of the arguments as a whole. A result that is merely
        // too short, as in the next row, logs the second line only.
        QTest::newRow("result code 9") << responseContent(1, 1, resultArgs(9, QString(), QString())) << -1 << -1
                                       << QString()
                                       << QStringList {QStringLiteral("Unexpected value: 9"),
                                                       QStringLiteral("Wrong args.")};
        Asn1ArgList shortResult;
        shortResult.appendEnumerated(0);
        QTest::newRow("result without strings") << responseContent(1, 5, shortResult) << -1 << -1 << QString()
                                                << QStringList {QStringLiteral("Wrong args.")};
        // The second attribute has an empty value set, which is valid here and prints as
        // "values=()". The row also fixes the order of attributes and values as received.
        QTest::newRow("entry") << responseContent(
            4, 4,
            entryArgs(QStringLiteral("uid=a,o=x"),
                      {attributeArgs(QStringLiteral("cn"), {"A", "B"}), attributeArgs(QStringLiteral("mail"), {})}))
                               << 4 << 4
                               << QStringLiteral(
                                      "LdapSearchResultEntry[objectName=uid=a,o=x, attributes=(LdapAttribute[name=cn, "
                                      "values=(A, B)], LdapAttribute[name=mail, values=()])]")
                               << none;
        // The values sit in a sequence where a set is required. One bad attribute makes the whole
        // entry null, even though the "cn" attribute before it is well formed, and nothing is
        // logged.
        Asn1ArgList badAttribute;
        badAttribute.appendOctetString(QStringLiteral("sn"));
        badAttribute.appendSequence(Asn1ArgList());
        QTest::newRow("entry with malformed second value set") << responseContent(
            4, 4, entryArgs(QStringLiteral("uid=a,o=x"), {attributeArgs(QStringLiteral("cn"), {"A"}), badAttribute}))
                                                               << -1 << -1 << QString() << none;
        // Operation 19 gets an identifier of 73 and is not turned into a message. The log line
        // shows the operation element alone, without the message ID in front of it.
        QTest::newRow("search result reference")
            << responseContent(4, 19, resultArgs(0, QString(), QString())) << -2 << 0 << QString()
            << QStringList {QStringLiteral("Unhandled LDAPMessage: 73 0a 0a 04 00 00 00 00 04 00 04 00")};
        QTest::newRow("extended response")
            << hex("020101"
                   "7803"
                   "0A0100")
            << -2 << 0 << QString() << QStringList {QStringLiteral("Unhandled LDAPMessage: 78 03 0a 01 00")};
        // A1 has the same tag number as a bind response, 61, but a different class. Going by the
        // low five bits alone would mistake it for operation 1.
        QTest::newRow("context class is not application")
            << hex("020101"
                   "A103"
                   "0A0100")
            << -2 << 0 << QString() << QStringList {QStringLiteral("Unhandled LDAPMessage: a1 03 0a 01 00")};
        // 41 differs from 61 only in the constructed bit, and the content is still split into
        // elements. Class and number decide the operation, not the form.
        QTest::newRow("primitive form still counts")
            << hex("020101"
                   "4107"
                   "0A0100"
                   "0400"
                   "0400")
            << 1 << 1 << QStringLiteral("m_code=Success (0), m_dn=, m_diagnosticMessage=") << none;
        // A complete and valid message content that the following rows extend, so that what
        // differs between them is the part behind the operation: 7 octets of result, then the
        // controls.
        const QByteArray bindSuccess = hex("020101"
                                           "6107"
                                           "0A0100"
                                           "0400"
                                           "0400");
        const QString successText = QStringLiteral("m_code=Success (0), m_dn=, m_diagnosticMessage=");
        QTest::newRow("empty controls") << bindSuccess + hex("A000") << 1 << 1 << successText << none;
        // A real control behind the operation has to leave the decoded result as it is without
        // controls. It goes in under context tag 0, the place the empty A0 00 takes in the row
        // above.
        Asn1ArgList withControls;
        withControls.appendContextSpecific(0, passwordPolicyControls());
        QTest::newRow("password-policy control")
            << bindSuccess + withControls.toByteArray() << 1 << 1 << successText << none;
        // A0 announces five octets and none follow. The operation in front is intact, yet the
        // whole message is refused.
        QTest::newRow("controls past the end") << bindSuccess + hex("A005") << -2 << 0 << QString() << none;
        // The controls are empty and end properly, but another element, 05 00, follows them.
        // Controls must reach exactly to the end of the content.
        QTest::newRow("controls short of the end") << bindSuccess + hex("A0000500") << -2 << 0 << QString() << none;
        // An octet string stands where the integer ID belongs, so no message results although the
        // operation itself would decode.
        QTest::newRow("no message id") << hex("0400"
                                              "6107"
                                              "0A0100"
                                              "0400"
                                              "0400")
                                       << -2 << 0 << QString() << none;
        QTest::newRow("no operation") << hex("020101") << -2 << 0 << QString() << none;
        QTest::newRow("does not split") << hex("020101"
                                               "6109")
                                        << -2 << 0 << QString() << none;
        // Here the outer lengths agree, 61 02 with two octets behind it, but the inner element 0A
        // claims five octets that are not there. The row above fails one level further out.
        QTest::newRow("operation content does not split") << hex("020101"
                                                                 "6102"
                                                                 "0A05")
                                                          << -2 << 0 << QString() << none;
    }

    // protocolOp -2: no message at all.
    void responses()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, protocolOp);
        QFETCH(int, messageId);
        QFETCH(QString, text);
        QFETCH(QStringList, logs);
        // Must exist before the message is decoded, since the log lines of interest are written
        // during that call.
        test_support::LogCapture capture;
        const std::unique_ptr<LDAPMessage> message(LDAPMessage::createFromByteArray(content));
        // Compared ahead of the early return, so that rows without a message have their log lines
        // checked too, including the ones that expect silence.
        QCOMPARE(capture.messages(), logs);
        if (protocolOp == -2) {
            QVERIFY(!message);
            return;
        }
        QVERIFY(message);
        QCOMPARE(message->protocolOp(), protocolOp);
        QCOMPARE(message->messageId(), messageId);
        QCOMPARE(message->isNull(), protocolOp == -1);
        // A decoded response gives no operation arguments back, so toByteArray on them is empty
        // even when the result or entry was read correctly.
        QVERIFY(message->protocolOpArgs().toByteArray().isEmpty());
        // The static casts rely on the operation number checked above: 4 means an entry, and other
        // non-negative numbers in the table mean a result. A null message, -1, is not cast at all.
        if (protocolOp == LDAPMessage::SearchResultEntry)
            QCOMPARE(static_cast<LDAPMessageSearchResultEntry &>(*message).entry().toString(), text);
        else if (protocolOp >= 0)
            QCOMPARE(static_cast<LDAPMessageResultResponse &>(*message).result().toString(), text);
    }

    // An entry whose every element has three length octets, its value one
    // of 200,000 octets: read intact, through the envelope and the message.
    void threeLengthOctetsAtEveryLevel()
    {
        // Left uninitialised because the loop writes each octet. As 7 is odd, i * 7 runs through
        // all 256 octet values before repeating, so zeros and octets that look like BER tags occur
        // throughout the value.
        QByteArray value(200000, Qt::Uninitialized);
        for (int i = 0; i < value.size(); ++i)
            value[i] = char(i * 7);
        const QByteArray attribute =
            threeOctetElement(0x04, "thumbnailPhoto") + threeOctetElement(0x31, threeOctetElement(0x04, value));
        const QByteArray operation =
            threeOctetElement(0x04, "uid=a,o=x") + threeOctetElement(0x30, threeOctetElement(0x30, attribute));
        // Each element adds a header of 5 octets. The value element is 200,005 octets, its set
        // 200,010, and with name, attribute, list, DN, operation and ID the wire comes to 200,066,
        // which is where position must end up.
        const QByteArray wire = threeOctetElement(0x30, hex("020102") + threeOctetElement(0x64, operation));
        int position = 0;
        int splitEnd = 0;
        LDAPMessageEnvelope envelope;
        QCOMPARE(int(LDAPMessageEnvelope::take(wire, &position, &splitEnd, &envelope)),
                 int(LDAPMessageEnvelope::Take::Taken));
        QCOMPARE(position, wire.size());
        // Only the content goes on to the decoder, with the envelope's own header already removed,
        // the same form the response rows use.
        const std::unique_ptr<LDAPMessage> message(LDAPMessage::createFromByteArray(envelope.content()));
        QVERIFY(message);
        QCOMPARE(message->protocolOp(), int(LDAPMessage::SearchResultEntry));
        const LdapSearchResultEntry entry = static_cast<LDAPMessageSearchResultEntry &>(*message).entry();
        QCOMPARE(entry.objectName(), QStringLiteral("uid=a,o=x"));
        QCOMPARE(entry.attributes().size(), 1);
        QCOMPARE(entry.attributes().first().name(), QStringLiteral("thumbnailPhoto"));
        QCOMPARE(entry.attributes().first().values().toByteArrayList(), QList<QByteArray> {value});
    }

    void resultCodes()
    {
        // The complete set of codes that fromInt accepts. Gaps such as 9, 15 and 35 are intended,
        // and a code added to LdapResultCode needs adding here and in the two counts of 39 below.
        const QList<int> codes {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21,
                                32, 33, 34, 36, 48, 49, 50, 51, 52, 53, 54, 64, 65, 66, 67, 68, 69, 71, 80};
        QCOMPARE(codes.size(), 39);
        test_support::LogCapture capture;
        // The range goes past both ends on purpose: -1 covers negative input, and 256 would pass
        // for Success if it were cut down to one octet.
        for (int value = -1; value <= 256; ++value) {
            // Set afresh to Busy on each turn, so that the check below can tell that a refused
            // value leaves the target unchanged.
            LdapResultCode code(LdapResultCode::Busy);
            const bool known = codes.contains(value);
            QCOMPARE(LdapResultCode::fromInt(value, &code), known);
            QCOMPARE(int(code.value()), known ? value : int(LdapResultCode::Busy));
            if (known)
                QVERIFY(!code.name().isEmpty() && code.name().at(0).isUpper());
        }
        // The loop covers 258 values, of which 39 are known, so 219 lines are expected: one for
        // each refused value and none for converting or naming a known one.
        QCOMPARE(capture.messages().size(), 258 - 39);
        QCOMPARE(capture.messages().first(), QStringLiteral("Unexpected value: -1"));
        // Drops the 219 lines so that the later check sees just the one from naming an unknown
        // code.
        capture.clear();
        QCOMPARE(LdapResultCode(LdapResultCode::InvalidCredentials).toString(),
                 QStringLiteral("InvalidCredentials (49)"));
        QCOMPARE(LdapResultCode(LdapResultCode::InvalidDNSyntax).name(), QStringLiteral("InvalidDNSyntax"));
        QCOMPARE(LdapResultCode(LdapResultCode::AffectsMultipleDSAs).name(), QStringLiteral("AffectsMultipleDSAs"));
        // The cast gets a value past fromInt. Naming it falls back to the number as text and logs
        // a line, rather than returning an empty name.
        QCOMPARE(LdapResultCode(LdapResultCode::Value(9)).name(), QStringLiteral("9"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected m_value: 9")});
        QCOMPARE(LdapResult().toString(), QStringLiteral("m_code=Other (80), m_dn=, m_diagnosticMessage="));
        QVERIFY(LdapResult().isNull());
    }

    void values()
    {
        // Text conversion ends at the first zero octet, while toByteArrayList below returns the
        // same kind of value whole. Binary values must therefore be read as octets and not as
        // text.
        QCOMPARE(LdapAttributeValue(QByteArray("a\0b", 3)).toString(), QStringLiteral("a"));
        QVERIFY(LdapAttributeValue(QByteArray()).toString().isNull());
        QCOMPARE(LdapAttributeValue(QStringLiteral("\u00e9")).toByteArray(), QByteArray("\xC3\xA9"));
        const LdapAttributeValues values(QList<QByteArray> {"x", QByteArray("y\0z", 3)});
        QCOMPARE(values.toByteArrayList(), (QList<QByteArray> {"x", QByteArray("y\0z", 3)}));
        QCOMPARE(values.toStringList(), (QStringList {QStringLiteral("x"), QStringLiteral("y")}));
        QCOMPARE(LdapAttribute().toString(), QStringLiteral("LdapAttribute[Null]"));
        QVERIFY(LdapAttribute().name().isEmpty() && LdapAttribute().values().isEmpty());
        QCOMPARE(LdapSearchResultEntry().toString(), QStringLiteral("LdapSearchResultEntry[Null]"));

        // Negative limits become 0, which in LDAP means that the client asks for no limit.
        const LdapSearchRequest limits(QString(), LdapSearchRequest::BaseObject, LdapSearchRequest::DerefAlways, -5, -1,
                                       true, {}, {});
        QCOMPARE(limits.sizeLimit(), 0);
        QCOMPARE(limits.timeLimit(), 0);
        // Copies share the filter.
        const QSharedPointer<LdapSearchFilter> filter(new LdapSearchPresentFilter(QStringLiteral("cn")));
        const LdapSearchRequest original = searchRequest(filter, {});
        const LdapSearchRequest copy = original;
        // Compares the addresses, not the contents: a copied request points to the very same
        // filter object, so a change to that filter would be seen through both requests.
        QCOMPARE(copy.filter().data(), filter.data());
    }

    void envelope()
    {
        QCOMPARE(hexText(LDAPMessageEnvelope(hex("0201024200")).toByteArray()), QStringLiteral("30 05 02 01 02 42 00"));
        QVERIFY(LDAPMessageEnvelope().toByteArray().isEmpty());
        // 200 exceeds 127, the largest length the short form can hold, so the header becomes 81
        // C8. Three octets are enough to see it.
        QCOMPARE(hexText(LDAPMessageEnvelope(QByteArray(200, 'a')).toByteArray().left(3)), QStringLiteral("30 81 C8"));
    }

    // The rest column counts the octets not yet consumed. For malformed rows neither rest nor
    // taken is compared, as the test stops at the verdict.
    void envelopeTaking_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<int>("rest");
        QTest::addColumn<bool>("malformed");
        // Rows whose outcome holds whatever pieces the octets arrive in.
        QTest::addColumn<bool>("piecewise");
        const QByteArray unbind = hex("30050201024200");
        QTest::newRow("empty") << QByteArray() << QStringList() << 0 << false << true;
        QTest::newRow("one") << unbind << QStringList {"02 01 02 42 00"} << 0 << false << true;
        QTest::newRow("two") << unbind + hex("3003020101") << QStringList {"02 01 02 42 00", "02 01 01"} << 0 << false
                             << true;
        QTest::newRow("garbage before") << hex("FFFF00") + unbind << QStringList {"02 01 02 42 00"} << 0 << false
                                        << true;
        // Nothing is taken while an incomplete element stands behind a complete one, so all 7+3
        // octets remain. Cut after the seventh octet, the first message would stand alone and be
        // taken, which is why the row is not piecewise.
        QTest::newRow("complete waits for partial behind it")
            << unbind + hex("300502") << QStringList() << 10 << false << false;
        // Octets without a 30 among them are kept up to 1024 and dropped from 1025 on. The two
        // rows sit on either side of that limit.
        QTest::newRow("1024 without 30 stay") << QByteArray(1024, 'a') << QStringList() << 1024 << false << true;
        QTest::newRow("1025 without 30 go") << QByteArray(1025, 'a') << QStringList() << 0 << false << true;
        QTest::newRow("partial long length waits") << hex("3084000000") << QStringList() << 5 << false << true;
        QTest::newRow("indefinite length") << hex("3080") << QStringList() << 2 << true << true;
        QTest::newRow("three length octets wait") << hex("3083") << QStringList() << 2 << false << true;
        // Length 5 is written in three octets, 00 00 05, more than it needs. BER permits this, so
        // the message is taken like its short form.
        QTest::newRow("three length octets")
            << hex("3083000005") + hex("0201024200") << QStringList {"02 01 02 42 00"} << 0 << false << true;
        QTest::newRow("2 GiB") << hex("308480000000") << QStringList() << 6 << true << true;
        // 0x01000001 is one octet above 16 MiB and is refused from the header alone, before any
        // content arrives. Exactly 16 MiB, in the next row, is still waited for.
        QTest::newRow("over 16 MiB") << hex("308401000001") << QStringList() << 6 << true << true;
        QTest::newRow("16 MiB waits") << hex("308401000000") << QStringList() << 6 << false << true;
        QTest::newRow("tag 0 behind a message") << unbind + hex("0000") << QStringList() << 9 << true << false;
        QTest::newRow("multi-octet tag behind a message")
            << unbind + hex("1F81") << QStringList() << 9 << true << false;
        // 1F announces a tag that continues in further octets, so alone it is merely incomplete.
        // Once a following octet is there, as in the row above, the buffer is malformed.
        QTest::newRow("1F alone waits") << unbind + hex("1F") << QStringList() << 8 << false << false;
    }

    // The taking function over a buffer, at every split point of it: the
    // same messages come out whichever pieces the octets arrive in.
    void envelopeTaking()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QStringList, taken);
        QFETCH(int, rest);
        QFETCH(bool, malformed);
        QFETCH(bool, piecewise);
        // A piecewise row runs at each cut from 0 to the full size, both ends included. Other rows
        // start at the full size and so run once, with the buffer whole.
        for (int cut = piecewise ? 0 : buffer.size(); cut <= buffer.size(); ++cut) {
            QByteArray received = buffer.left(cut);
            // Both offsets live across the two rounds, as they would between two reads from a
            // connection. They stay valid because the second round only lengthens the buffer and
            // removes nothing from its front.
            int position = 0;
            int splitEnd = 0;
            QStringList got;
            bool sawMalformed = false;
            // The first round sees the octets up to the cut, the second the entire buffer.
            // Messages from both rounds gather in one list, so one delivered twice or lost at the
            // cut would show.
            for (int round = 0; round < 2; ++round) {
                for (;;) {
                    LDAPMessageEnvelope envelope;
                    const auto take = LDAPMessageEnvelope::take(received, &position, &splitEnd, &envelope);
                    if (take == LDAPMessageEnvelope::Take::Malformed)
                        sawMalformed = true;
                    // Waiting and malformed both end this loop; the flag set just before tells
                    // them apart, and a malformed buffer also skips the second round.
                    if (take != LDAPMessageEnvelope::Take::Taken)
                        break;
                    got << hexText(envelope.content());
                }
                if (sawMalformed)
                    break;
                received = buffer;
            }
            QCOMPARE(sawMalformed, malformed);
            if (malformed)
                continue;
            QCOMPARE(got, taken);
            // Consumed octets are counted by position and not removed from the buffer, so what
            // remains is the difference. For "1024 without 30 stay" it is 1024 - 0.
            QCOMPARE(received.size() - position, rest);
        }
    }
};

TOLVAR_TEST_CLASS(TestLdapMessages)
#include "tst_ldap_messages.moc"
