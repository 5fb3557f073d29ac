/*
 * Checks the mail kit's value types and its reply parsing without any server: null rules, address
 * syntax, error texts and mappings, line splitting and prompt decoding. Most tests come in pairs,
 * where a function ending in _data fills a table and the function of the same name without the
 * ending runs once for each row. The column names and types in the table must match the QFETCH
 * lines of its partner, or the test aborts at run time. Whole values are compared as text, so that
 * one comparison covers all the fields.
 */
#include <QAbstractSocket>
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include "email_kit/impl/smtp_line_reader.h"
#include "email_kit/impl/smtp_session_establisher.h"
#include "email_kit/impl/smtp_socket_error.h"
#include "email_kit/mail_message.h"
#include "email_kit/smtp_client_config.h"
#include "email_kit/smtp_client_error.h"
#include "mail_test_util.h"
#include "test_support/test_registry.h"

using email_kit_impl::SmtpLineReader;
using email_kit_impl::SmtpSessionEstablisher;

namespace {

// Puts keyword and text in brackets, so that an empty one stays visible: "250 last [OK] []".
QString lineText(const SmtpLine &line)
{
    // The three strings go in with one arg() call, which replaces their markers in a single pass;
    // a "%4" inside a keyword is therefore not filled in.
    return QStringLiteral("%1 %2 [%3] [%4]")
        .arg(line.code())
        .arg(line.isLast() ? QStringLiteral("last") : QStringLiteral("more"), line.keyword(), line.text());
}

} // namespace

class MailValuesTest : public QObject {
    Q_OBJECT

private slots:
    // Data and file name are both required, and without either the attachment is null. An empty
    // content type is no such fault: it becomes application/octet-stream. The data shows as hex,
    // so "ab" reads 6162.
    void attachmentKeepsValuesOnlyWithDataAndName_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all given") << QByteArray("ab") << "a.txt"
                                   << "text/plain"
                                   << "MailAttachment[text/plain, a.txt, 6162]";
        QTest::newRow("empty type") << QByteArray("ab") << "a.bin"
                                    << ""
                                    << "MailAttachment[application/octet-stream, a.bin, 6162]";
        QTest::newRow("empty data") << QByteArray() << "a.txt"
                                    << "text/plain"
                                    << "MailAttachment[Null]";
        QTest::newRow("empty name") << QByteArray("ab") << ""
                                    << "text/plain"
                                    << "MailAttachment[Null]";
    }

    void attachmentKeepsValuesOnlyWithDataAndName()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, contentType);
        QFETCH(QString, expected);
        const MailAttachment attachment(data, fileName, contentType);
        QCOMPARE(attachmentText(attachment), expected);
        // A null attachment holds none of the given values, hidden by its text.
        if (attachment.isNull()) {
            QVERIFY(attachment.data().isEmpty());
            QVERIFY(attachment.fileName().isEmpty());
            QVERIFY(attachment.contentType().isEmpty());
        }
    }

    // Default-made values are null or empty, and the others hold just what they were given.
    void valuesStartNullOrFromTheirArguments()
    {
        const SmtpClientConfig four(QStringLiteral("mail.example"), 587, QStringLiteral("u"), QStringLiteral("p"));
        const SmtpClientConfig six(SmtpClientConfig::Smtp, QStringLiteral("mail.example"), 587, QStringLiteral("u"),
                                   QStringLiteral("p"), false);
        // The four-argument form must equal the full one with Smtp and no unencrypted connection
        // allowed. A change to either default shows up here.
        QCOMPARE(configText(four), configText(six));
        QCOMPARE(configText(four), QStringLiteral("SmtpClientConfig[null=0, mode=0, mail.example:587, user=u, "
                                                  "password=p, unencrypted=0]"));
        QVERIFY(SmtpClientConfig().isNull());

        QCOMPARE(mailText(MailMessage()), QStringLiteral("MailMessage[Null]"));
        // The fields are checked one by one because mailText() stops at the null mark and would
        // hide what a null mail holds.
        const MailMessage defaults;
        QVERIFY(defaults.from().isNull() && defaults.recipients().isEmpty() && defaults.attachments().isEmpty());
        QCOMPARE(int(defaults.contentType()), int(MailContentType::PlainText));
        QCOMPARE(addressText(MailAddress()), QStringLiteral("MailAddress[Null]"));

        MailMessage mail(MailAddress(QStringLiteral("a@x"), QStringLiteral("A")),
                         {MailAddress(QStringLiteral("b@x"), QString())}, QStringLiteral("s"), QStringLiteral("b"),
                         MailContentType::Html);
        // addAttachment() keeps a null attachment in the list and in its place, so whoever walks
        // the list must expect one.
        mail.addAttachment(MailAttachment());
        mail.addAttachment(MailAttachment("d", QStringLiteral("f"), QStringLiteral("t/t")));
        // An address without a display name is still not null and prints as "b@x, ". The 64 is the
        // hex of the single data byte "d", and type=1 is Html.
        QCOMPARE(mailText(mail), QStringLiteral("MailMessage[from=MailAddress[a@x, A], to={MailAddress[b@x, ]}, "
                                                "subject=s, body=b, type=1, attachments={MailAttachment[Null], "
                                                "MailAttachment[t/t, f, 64]}]"));
    }

    // Which addresses count as plain. The rows cover the length limit, the one @ with text on both
    // sides, the placing of dots, and characters that would change the meaning of an SMTP command
    // line.
    void plainAddrSpec_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPlain");
        QTest::newRow("plain") << "ann@example.org" << true;
        QTest::newRow("atext and dots") << "a.b+c_d-e'f!#$%&*/=?^`{|}~@mail.example-1.org" << true;
        // 64 + 1 + 185 + 4 = 254 octets, the longest address accepted; the next row has one more
        // and is refused.
        QTest::newRow("254 octets") << QString(64, 'a') + '@' + QString(185, 'b') + ".org" << true;
        QTest::newRow("255 octets") << QString(64, 'a') + '@' + QString(186, 'b') + ".org" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no @") << "ann.example.org" << false;
        QTest::newRow("two @") << "ann@b@example.org" << false;
        QTest::newRow("empty local part") << "@example.org" << false;
        QTest::newRow("empty domain") << "ann@" << false;
        QTest::newRow("leading dot") << ".ann@example.org" << false;
        QTest::newRow("trailing dot in the domain") << "ann@example.org." << false;
        QTest::newRow("two dots") << "ann..b@example.org" << false;
        // Between the angle brackets of an SMTP command, this text would close the first address
        // and open a second one.
        QTest::newRow("angle brackets") << "victim@example.com>, <second@example.com" << false;
        QTest::newRow("comma") << "a@example.com,b@example.com" << false;
        QTest::newRow("space and parameters") << "victim@example.com NOTIFY=SUCCESS" << false;
        QTest::newRow("tab") << "ann\t@example.org" << false;
        // A line break would end the command and let the rest pass as a command of its own.
        QTest::newRow("CR LF") << "ann@example.org\r\nRCPT TO:<b@x>" << false;
        // The length 16 is given because the conversion would otherwise stop at the NUL and test
        // just "ann", which fails for want of an @.
        QTest::newRow("NUL") << QString::fromLatin1("ann\0@example.org", 16) << false;
        QTest::newRow("DEL") << "ann\x7f@example.org" << false;
        // This row and the next hold forms that the mail standards allow; the check refuses them
        // all the same, since it takes unquoted names and plain domains.
        QTest::newRow("quoted local part") << "\"ann b\"@example.org" << false;
        QTest::newRow("domain literal") << "ann@[127.0.0.1]" << false;
        QTest::newRow("colon") << "ann@example.org:25" << false;
        // "\xC3\xB6" is one letter in UTF-8, so the row tests a single non-ASCII character in the
        // local part.
        QTest::newRow("non-ASCII") << QString::fromUtf8("j\xC3\xB6rg@example.org") << false;
    }

    void plainAddrSpec()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPlain);
        QCOMPARE(MailAddress::isPlainAddrSpec(address), isPlain);
    }

    // The texts are fixed here word for word, so a change of wording in toString() needs a change
    // in this table.
    void clientErrorTexts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("1") << 1 << "Connection to SMTP server failed";
        QTest::newRow("2") << 2 << "Authentication to SMTP server failed";
        QTest::newRow("3") << 3 << "SMTP server internal error occurred";
        QTest::newRow("4") << 4 << "Inconsistent state error";
        // This row and the next lie outside the enumeration on either side; the number is kept and
        // ends up in the text.
        QTest::newRow("7") << 7 << "Unhandled case: 7";
        QTest::newRow("-1") << -1 << "Unhandled case: -1";
    }

    void clientErrorTexts()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(SmtpClientError(value).toString(), text);
    }

    void clientErrorTravelsThroughQueuedConnections()
    {
        // Has to come before the lookup below, which finds a type by its registered name.
        SmtpClientError::registerMetaType();
        QCOMPARE(QMetaType::type("SmtpClientError"), qMetaTypeId<SmtpClientError>());
        // A trip through QVariant copies the value by way of its meta-type, as a queued connection
        // does with its arguments.
        const QVariant variant = QVariant::fromValue(SmtpClientError(SmtpClientError::AuthenticationFailed));
        QCOMPARE(variant.value<SmtpClientError>().value(), int(SmtpClientError::AuthenticationFailed));
    }

    // Sorts Qt's socket errors into groups, each with a kit code, a transient flag and the error
    // the client finally reports. Enumerations travel as int, which needs no meta-type declaration
    // for the columns.
    void socketErrorMapping_data()
    {
        QTest::addColumn<int>("socketError");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<int>("clientError");
        using S = QAbstractSocket;
        const int none = 0;
        const int connection = SmtpSocketError::ConnectionError;
        const int encryption = SmtpSocketError::EncryptionError;
        const int other = SmtpSocketError::OtherSocketError;
        // The unknown error maps to a null error, which still counts as transient and reports
        // NoError.
        QTest::newRow("unknown") << int(S::UnknownSocketError) << true << none << true << int(SmtpClientError::NoError);
        // Transport trouble is transient and reports ConnectionFailed. The error's number makes
        // the row name unique: ConnectionRefusedError gives "transport 0".
        for (S::SocketError e : {S::ConnectionRefusedError, S::RemoteHostClosedError, S::SocketResourceError,
                                 S::SocketTimeoutError, S::NetworkError, S::OperationError, S::TemporaryError})
            QTest::addRow("transport %d", int(e))
                << int(e) << false << connection << true << int(SmtpClientError::ConnectionFailed);
        // TLS trouble reports the same ConnectionFailed but is not transient, so the two groups
        // differ in code and flag alone.
        for (S::SocketError e : {S::SslHandshakeFailedError, S::SslInternalError, S::SslInvalidUserDataError})
            QTest::addRow("tls %d", int(e))
                << int(e) << false << encryption << false << int(SmtpClientError::ConnectionFailed);
        // Errors in neither group are not transient and report InconsistentState.
        for (S::SocketError e :
             {S::HostNotFoundError, S::SocketAccessError, S::AddressInUseError, S::ProxyAuthenticationRequiredError,
              S::UnsupportedSocketOperationError, S::UnfinishedSocketOperationError, S::DatagramTooLargeError})
            QTest::addRow("other %d", int(e))
                << int(e) << false << other << false << int(SmtpClientError::InconsistentState);
    }

    void socketErrorMapping()
    {
        QFETCH(int, socketError);
        QFETCH(bool, isNull);
        QFETCH(int, code);
        QFETCH(bool, transient);
        QFETCH(int, clientError);
        // The cast brings the column's int back to Qt's enumeration; the null mark, code, flag and
        // client error are then checked separately, since two groups can share some of them.
        const SmtpSocketError error = SmtpSocketError::fromSocketError(QAbstractSocket::SocketError(socketError));
        QCOMPARE(error.isNull(), isNull);
        QCOMPARE(int(error.code()), code);
        QCOMPARE(error.isTransient(), transient);
        QCOMPARE(error.toSmtpClientError().value(), clientError);
    }

    // Covers codes that the socket error table above does not produce: the server's refusals and
    // failed authentication.
    void recordedErrorsReportTheirClientError_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("transient");
        QTest::addColumn<int>("clientError");
        QTest::newRow("server") << int(SmtpSocketError::ServerError) << false
                                << int(SmtpClientError::ServerInternalError);
        QTest::newRow("auth") << int(SmtpSocketError::AuthenticationError) << false
                              << int(SmtpClientError::AuthenticationFailed);
        // 9 stands for a code with no entry of its own; it is still an error, not transient, and
        // reports InconsistentState.
        QTest::newRow("outside the table") << 9 << false << int(SmtpClientError::InconsistentState);
    }

    void recordedErrorsReportTheirClientError()
    {
        QFETCH(int, code);
        QFETCH(bool, transient);
        QFETCH(int, clientError);
        // The braces matter: with parentheses, this line would declare a function with a parameter
        // named code.
        const SmtpSocketError error {SmtpSocketError::Code(code)};
        QVERIFY(!error.isNull());
        QCOMPARE(error.isTransient(), transient);
        QCOMPARE(error.toSmtpClientError().value(), clientError);
    }

    // A reply line is a three-digit code, a separator, a keyword and the remaining text. A space
    // marks the last line of a reply, a hyphen a line with more to follow.
    void lineParse_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected"); // empty: dropped
        QTest::newRow("last line") << QByteArray("250 OK queued\r\n") << "250 last [OK] [queued]";
        QTest::newRow("continuation") << QByteArray("250-AUTH LOGIN PLAIN\r\n") << "250 more [AUTH] [LOGIN PLAIN]";
        // A bare code is a complete last line, with neither separator nor keyword.
        QTest::newRow("exactly three bytes") << QByteArray("250\r\n") << "250 last [] []";
        QTest::newRow("keyword to the end") << QByteArray("250-STARTTLS\r\n") << "250 more [STARTTLS] []";
        // Space and tab both end the keyword; the text begins after it, and later spaces stay in
        // the text.
        QTest::newRow("tab ends the keyword") << QByteArray("220 mx\tESMTP ready\r\n") << "220 last [mx] [ESMTP ready]";
        // The equals sign does not end the keyword, so code that looks for "AUTH" must handle this
        // form separately.
        QTest::newRow("old AUTH= form") << QByteArray("250-AUTH=LOGIN\r\n") << "250 more [AUTH=LOGIN] []";
        QTest::newRow("utf-8 text") << QByteArray("250 ok \xc3\xa9t\xc3\xa9\r\n") << "250 last [ok] [\u00e9t\u00e9]";
        QTest::newRow("lone LF keeps the text") << QByteArray("250 OK\n") << "250 last [OK] []";
        QTest::newRow("lone LF, three bytes") << QByteArray("220\n") << "220 last [] []";
        QTest::newRow("space after code only") << QByteArray("250 \r\n") << "250 last [] []";
        QTest::newRow("599") << QByteArray("599 x\r\n") << "599 last [x] []";
        // Codes from 200 to 599 are accepted. This row and the next are the neighbours just
        // outside, and "599" above is the upper edge.
        QTest::newRow("code 199") << QByteArray("199 x\r\n") << "";
        QTest::newRow("code 600") << QByteArray("600 x\r\n") << "";
        QTest::newRow("non-digit") << QByteArray("2a0 x\r\n") << "";
        // An ordinary number conversion would read "+25" as 25, so the three bytes must be checked
        // as digits.
        QTest::newRow("signed number") << QByteArray("+25 x\r\n") << "";
        QTest::newRow("two bytes") << QByteArray("25\r\n") << "";
        QTest::newRow("empty") << QByteArray("\r\n") << "";
        // A continuation line needs a keyword right after the hyphen, whereas a last line may go
        // without, as in "250 " above.
        QTest::newRow("continuation without keyword") << QByteArray("250-\r\n") << "";
        QTest::newRow("continuation, blank keyword") << QByteArray("250- x\r\n") << "";
        QTest::newRow("other separator") << QByteArray("250_x\r\n") << "";
        // The line ending is optional for parseLine(); finding the end of a line is the reader's
        // work.
        QTest::newRow("no line ending") << QByteArray("354 go") << "354 last [go] []";
    }

    void lineParse()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        SmtpLine line;
        const bool parsed = SmtpLineReader::parseLine(raw, &line);
        // An empty expected text stands for a dropped line, so one column gives both the result
        // and the line.
        QCOMPARE(parsed, !expected.isEmpty());
        if (parsed) {
            QCOMPARE(lineText(line), expected);
            QVERIFY(line.isValid());
        } else {
            // After a failed parse the line must still be invalid, so that a caller who misses the
            // return value does not see half a reply.
            QVERIFY(!line.isValid());
        }
    }

    // Feeds the reader from memory, first with mixed lines, then with a flood that never ends its
    // line.
    void readerCutsLinesAndStopsAtItsBound()
    {
        QBuffer device;
        device.open(QIODevice::ReadWrite);
        SmtpLineReader reader(&device, nullptr);
        QStringList lines;
        connect(&reader, &SmtpLineReader::ready, this, [&](const SmtpLine &line) { lines << lineText(line); });
        QSignalSpy overflowed(&reader, &SmtpLineReader::overflowed);

        // Holds two good lines, one with a code out of range that must vanish without stopping the
        // reader, and a last one without its ending that must not be delivered yet.
        device.write("220-first\r\n199 dropped\r\n220 second\r\n250 par");
        // A QBuffer has one position for reading and writing, so it goes back to the start before
        // the reader looks.
        device.seek(0);
        // Emitting the signal by hand runs the reader within this call, so the checks below need
        // no event loop.
        emit device.readyRead();
        QCOMPARE(lines, QStringList({"220 more [first] []", "220 last [second] []"}));
        QCOMPARE(overflowed.count(), 0);

        QBuffer flood;
        flood.open(QIODevice::ReadWrite);
        SmtpLineReader floodReader(&flood, nullptr);
        QSignalSpy floodOverflowed(&floodReader, &SmtpLineReader::overflowed);
        // Exactly MaxPendingBytes without a line ending is still allowed; the bound is crossed by
        // the next byte.
        flood.write(QByteArray(int(SmtpLineReader::MaxPendingBytes), 'x'));
        flood.seek(0);
        emit flood.readyRead();
        QCOMPARE(floodOverflowed.count(), 0);
        // Moves to the end so that the write appends instead of replacing the first byte. The
        // device then offers MaxPendingBytes + 1 bytes without a line ending, and overflowed must
        // have come once.
        flood.seek(flood.size());
        flood.write("y");
        flood.seek(0);
        emit flood.readyRead();
        QCOMPARE(floodOverflowed.count(), 1);
    }

    void authLoginPromptDecoding_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("Username:") << QString::fromLatin1(QByteArray("Username:").toBase64()) << "Username:";
        // The explicit length of 14 counts "User Name", the NUL and "tail"; the decoded prompt
        // ends before the NUL.
        QTest::newRow("zero ends it") << QString::fromLatin1(QByteArray("User Name\0tail", 14).toBase64())
                                      << "User Name";
        // Text that is not Base64 gives an empty prompt.
        QTest::newRow("not base64") << "***"
                                    << "";
    }

    void authLoginPromptDecoding()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, prompt);
        // The decoder is static, so the test needs neither a session nor a socket.
        QCOMPARE(SmtpSessionEstablisher::decodeAuthLoginPrompt(keyword), prompt);
    }
};

// The include that follows brings in moc's output, needed here because the Q_OBJECT class is
// defined in a .cpp file.
TOLVAR_TEST_CLASS(MailValuesTest)
#include "tst_mail_values.moc"
