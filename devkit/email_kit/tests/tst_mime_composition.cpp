/*
 * Checks byte for byte how SmtpMailSender turns a MailMessage into the text sent after DATA. Cases
 * are built from alice(), mailTo() and shared header and body constants, then passed to
 * composeMessage() with a fixed clock and boundary, so the result is reproducible. Where a golden
 * text would be too long, the tests decode the body or attachment again and check line lengths
 * instead. formatDate() and newBoundary() have tests of their own.
 */
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include "email_kit/impl/smtp_mail_sender.h"
#include "email_kit/mail_message.h"
#include "mail_test_util.h"
#include "test_support/test_registry.h"

using email_kit_impl::SmtpMailSender;

// Rows carry a MailMessage through QVariant, so addColumn() and QFETCH need it as a metatype. The
// macro has to stand at global scope, before the first use.
Q_DECLARE_METATYPE(MailMessage)

namespace {

const QString Boundary = QStringLiteral("0123456789abcdef0123456789abcdef");

QDateTime fixedClock()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::OffsetFromUTC, 3600);
}

MailAddress alice()
{
    return MailAddress(QStringLiteral("alice@example.org"), QStringLiteral("Alice"));
}

MailMessage mailTo(const QList<MailAddress> &recipients, const QString &body = QStringLiteral("Hi there"))
{
    return MailMessage(alice(), recipients, QStringLiteral("Hello"), body, MailContentType::PlainText);
}

const QByteArray Headers = "From: =?UTF-8?B?QWxpY2U=?= <alice@example.org>\r\n"
                           "To: =?UTF-8?B?Qm9i?= <bob@example.org>\r\n"
                           "Date: Tue, 5 Mar 2024 14:07:09 +0100\r\n"
                           "Subject: =?UTF-8?B?SGVsbG8=?=\r\n"
                           "MIME-Version: 1.0\r\n";

// Ends in the middle of the first part's header. PlainBody appended to it supplies the remaining
// header lines, the blank line and the text.
const QByteArray MultipartStart = "Content-Type: multipart/mixed; boundary=0123456789abcdef0123456789abcdef\r\n"
                                  "Content-Transfer-Encoding: 8bit\r\n"
                                  "\r\n"
                                  "--0123456789abcdef0123456789abcdef\r\n"
                                  "Content-Disposition: inline\r\n";

const QByteArray PlainBody = "Content-Type: text/plain; charset=UTF-8\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n"
                             "\r\n"
                             "Hi there\r\n";

} // namespace

class MimeCompositionTest : public QObject {
    Q_OBJECT

private slots:
    void goldenBytes_data()
    {
        QTest::addColumn<MailMessage>("mail");
        QTest::addColumn<QByteArray>("expected");
        const MailAddress bob(QStringLiteral("bob@example.org"), QStringLiteral("Bob"));

        QTest::newRow("one recipient") << mailTo({bob}) << Headers + PlainBody + ".\r\n";

        // The empty name still gives an encoded word, one with nothing between its last question
        // marks. The literal is cut there because two question marks followed by an equals sign
        // form a trigraph, which some language modes turn into a hash sign.
        QTest::newRow("two recipients, one without a name")
            << mailTo({bob, MailAddress(QStringLiteral("carol@example.org"), QString())})
            << QByteArray("From: =?UTF-8?B?QWxpY2U=?= <alice@example.org>\r\n"
                          "To: =?UTF-8?B?Qm9i?= <bob@example.org>, =?UTF-8?B?"
                          "?= <carol@example.org>\r\n"
                          "Date: Tue, 5 Mar 2024 14:07:09 +0100\r\n"
                          "Subject: =?UTF-8?B?SGVsbG8=?=\r\n"
                          "MIME-Version: 1.0\r\n")
                   + PlainBody + ".\r\n";

        // The %1 in the body must come out untouched. A composer that filled a template by chained
        // QString::arg() calls could take it for a placeholder.
        MailMessage html(alice(), {bob}, QStringLiteral("Gr\u00fc\u00dfe"), QStringLiteral("<b>100%</b> %1"),
                         MailContentType::Html);
        QTest::newRow("html, utf-8 subject, percent signs")
            << html
            << QByteArray("From: =?UTF-8?B?QWxpY2U=?= <alice@example.org>\r\n"
                          "To: =?UTF-8?B?Qm9i?= <bob@example.org>\r\n"
                          "Date: Tue, 5 Mar 2024 14:07:09 +0100\r\n"
                          "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-Type: text/html; charset=UTF-8\r\n"
                          "Content-Transfer-Encoding: 8bit\r\n"
                          "\r\n"
                          "<b>100%</b> %1\r\n"
                          ".\r\n");

        MailMessage unknownType(alice(), {bob}, QStringLiteral("Hello"), QStringLiteral("Hi there"),
                                MailContentType(2));
        QTest::newRow("content type 2 is plain text") << unknownType << Headers + PlainBody + ".\r\n";

        // Lone LF, lone CR and CR LF each count as one line break, and a line that begins with a
        // dot gets one more: ..two becomes ...two, while the dot inside mid.dle stays single. The
        // body ends in a break and the composer adds its own, hence the blank line before the
        // final dot.
        QTest::newRow("dots and lone line breaks") << mailTo({bob}, QStringLiteral(".\n..two\rmid.dle\r\n.\r\n"))
                                                   << Headers
                                                          + "Content-Type: text/plain; charset=UTF-8\r\n"
                                                            "Content-Transfer-Encoding: 8bit\r\n"
                                                            "\r\n"
                                                            "..\r\n"
                                                            "...two\r\n"
                                                            "mid.dle\r\n"
                                                            "..\r\n"
                                                            "\r\n"
                                                            ".\r\n";

        // Of the four attachments two yield a part. The null one and empty.txt, which has no data,
        // are left out, and no delimiter is written for them.
        MailMessage withAttachments = mailTo({bob});
        withAttachments.addAttachment(MailAttachment());
        // The size is given because the data begins with a zero byte, at which a plain C string
        // would end. The empty type turns into application/octet-stream.
        withAttachments.addAttachment(
            MailAttachment(QByteArray("\x00\x01\x02hello", 8), QStringLiteral("a.txt"), QString()));
        withAttachments.addAttachment(MailAttachment(QByteArray(), QStringLiteral("empty.txt"), QString()));
        withAttachments.addAttachment(
            MailAttachment("PDF", QStringLiteral("report.pdf"), QStringLiteral("application/pdf")));
        QTest::newRow("attachments between null ones")
            << withAttachments
            << Headers + MultipartStart + PlainBody
                   + "--0123456789abcdef0123456789abcdef\r\n"
                     "Content-Disposition: attachment; filename=\"=?UTF-8?B?YS50eHQ=?=\"\r\n"
                     "Content-Type: application/octet-stream\r\n"
                     "Content-Transfer-Encoding: base64\r\n"
                     "\r\n"
                     "AAECaGVsbG8=\r\n"
                     "--0123456789abcdef0123456789abcdef\r\n"
                     "Content-Disposition: attachment; filename=\"=?UTF-8?B?cmVwb3J0LnBkZg==?=\"\r\n"
                     "Content-Type: application/pdf\r\n"
                     "Content-Transfer-Encoding: base64\r\n"
                     "\r\n"
                     "UERG\r\n"
                     "--0123456789abcdef0123456789abcdef--\r\n"
                     ".\r\n";

        // Having attachments at all selects multipart, even if none of them yields a part: the
        // closing delimiter follows the inline text directly.
        MailMessage onlyNull = mailTo({bob});
        onlyNull.addAttachment(MailAttachment());
        onlyNull.addAttachment(MailAttachment());
        QTest::newRow("only null attachments")
            << onlyNull << Headers + MultipartStart + PlainBody + "--0123456789abcdef0123456789abcdef--\r\n" + ".\r\n";
    }

    void goldenBytes()
    {
        QFETCH(MailMessage, mail);
        QFETCH(QByteArray, expected);
        QCOMPARE(SmtpMailSender::composeMessage(mail, fixedClock(), Boundary), expected);
    }

    // A body with a line over 998 octets goes quoted-printable as a whole,
    // in lines of at most 76 characters that decode to the body; up to 998
    // it goes as it is.
    void longLinesGoQuotedPrintable_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("isQuotedPrintable");
        QTest::newRow("998 octets") << QString(998, 'a') << false;
        // The body has 1997 octets, but the limit holds for a single line, so two lines of 998
        // stay as they are.
        QTest::newRow("998 octets, then a line break") << QString(998, 'a') + "\n" + QString(998, 'b') << false;
        QTest::newRow("999 octets") << QString(999, 'a') << true;
        // 500 characters, well below the limit, but 1000 octets in UTF-8: the count must be taken
        // after encoding.
        QTest::newRow("999 octets in two-octet characters") << QString(500, QChar(0xE9)) << true;
        QTest::newRow("5000 characters after a short line") << QStringLiteral("Hello\n") + QString(5000, 'x') << true;
        // Eight characters, 11 octets in UTF-8, repeated 625 times without a break. That makes one
        // line of 6875 octets which mixes the escape sign, dots, blanks and characters of two and
        // three octets.
        const QString signs = QStringLiteral("a=. \t\u00e9\u20ac.");
        QString mixed;
        for (int i = 0; i < 5000; ++i)
            mixed += signs.at(i % signs.size());
        // The surroundings add the hard cases at real line ends: a dot at the start of the first
        // line and as the whole third one, a blank before a break and a tab as the whole last
        // line.
        QTest::newRow("signs, dots, blanks and UTF-8")
            << QStringLiteral(".first\r\n") + mixed + QStringLiteral(" \r.\n\t") << true;
    }

    void longLinesGoQuotedPrintable()
    {
        QFETCH(QString, body);
        QFETCH(bool, isQuotedPrintable);
        const MailAddress bob(QStringLiteral("bob@example.org"), QStringLiteral("Bob"));
        const QByteArray message = SmtpMailSender::composeMessage(mailTo({bob}, body), fixedClock(), Boundary);
        QVERIFY(message.startsWith(Headers));
        const QByteArray encoding = isQuotedPrintable ? "quoted-printable" : "8bit";
        QVERIFY(message.contains("\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n"));
        QByteArray normalised = body.toUtf8();
        // The order matters. CR LF is folded to LF first, since otherwise its CR and LF would
        // count as two breaks; expanding LF to CR LF comes last, when no CR is left.
        normalised.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        const QByteArray encoded = bodyOf(message);
        if (!isQuotedPrintable) {
            QCOMPARE(encoded, normalised + "\r\n");
            return;
        }
        QCOMPARE(decodeQuotedPrintable(encoded), normalised + "\r\n");
        for (const QByteArray &line : encoded.split('\n')) {
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            QVERIFY2(text.size() <= 76, text.constData());
            // No blank ends a line, no dot begins one: nothing for a relay to
            // strip, nothing to stuff.
            QVERIFY2(!text.endsWith(' ') && !text.endsWith('\t'), text.constData());
            QVERIFY2(!text.startsWith('.'), text.constData());
            for (const char c : text)
                QVERIFY((c >= 32 && c < 127) || c == '\t');
        }
    }

    void largeAttachmentIsWrappedAt76()
    {
        QByteArray data(64 * 1024, Qt::Uninitialized);
        // Seven is odd, so each block of 256 bytes runs through all byte values, and the second
        // term shifts each block by one more than the last. No two of the 256 blocks are equal, so
        // a lost or swapped block shows.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 7 + i / 256) & 0xff);
        MailMessage mail = mailTo({MailAddress(QStringLiteral("bob@example.org"), QStringLiteral("Bob"))});
        mail.addAttachment(MailAttachment(data, QStringLiteral("big.bin"), QString()));
        const QByteArray message = SmtpMailSender::composeMessage(mail, fixedClock(), Boundary);

        const QByteArray partHeader = "Content-Transfer-Encoding: base64\r\n\r\n";
        const int start = message.indexOf(partHeader) + partHeader.size();
        const int end = message.indexOf("--" + Boundary.toLatin1() + "--\r\n");
        // A header that is not found gives -1 from indexOf(), which makes start one less than the
        // header's size; a missing closing delimiter makes end -1. Both fail here before mid() is
        // used.
        QVERIFY(start > partHeader.size() && end > start);
        const QByteArray encoded = message.mid(start, end - start);
        QVERIFY(encoded.endsWith("\r\n"));
        const QList<QByteArray> lines = encoded.left(encoded.size() - 2).split('\n');
        // 65536 bytes give 87384 Base64 characters, that is 1149 full lines of 76 and a last one
        // of 60. Adding one below is right because the division leaves a rest.
        const int fullLines = (data.toBase64().size()) / 76;
        QCOMPARE(lines.size(), fullLines + 1);
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray line = i + 1 < lines.size() ? lines.at(i).chopped(1) : lines.at(i);
            QVERIFY2(i + 1 == lines.size() ? line.size() <= 76 : line.size() == 76, qPrintable(QString::number(i)));
            QVERIFY(!line.contains('\r'));
        }
        QCOMPARE(QByteArray::fromBase64(encoded), data);
        // No line of the whole message reaches the 1000-octet limit.
        for (const QByteArray &line : message.split('\n'))
            QVERIFY(line.size() < 1000);
    }

    void dateForm_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one hour east") << fixedClock() << "Tue, 5 Mar 2024 14:07:09 +0100";
        QTest::newRow("utc") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0), Qt::OffsetFromUTC, 0)
                             << "Sun, 31 Dec 2023 00:00:00 +0000";
        // The offset of -12600 seconds must be split into 3 hours and 30 minutes with one sign in
        // front; a sign left on the rest would spoil the minutes.
        QTest::newRow("west, with minutes")
            << QDateTime(QDate(2024, 7, 14), QTime(23, 59, 5), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60))
            << "Sun, 14 Jul 2024 23:59:05 -0330";
        QTest::newRow("east, with minutes")
            << QDateTime(QDate(2024, 11, 1), QTime(9, 5, 0), Qt::OffsetFromUTC, 5 * 3600 + 45 * 60)
            << "Fri, 1 Nov 2024 09:05:00 +0545";
    }

    void dateForm()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, expected);
        QCOMPARE(SmtpMailSender::formatDate(dateTime), expected);
    }

    // A UUID has 128 bits, so 32 hex digits remain once braces and dashes are dropped. Without
    // special characters it can stand unquoted in the Content-Type header.
    void boundaryIsANewUuidInHex()
    {
        const QString first = SmtpMailSender::newBoundary();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch(), qPrintable(first));
        QVERIFY(first != SmtpMailSender::newBoundary());
    }
};

TOLVAR_TEST_CLASS(MimeCompositionTest)
#include "tst_mime_composition.moc"
