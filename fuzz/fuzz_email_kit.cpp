// Server and file bytes through the mail kit's readers: every line through
// the reply-line parse, the whole input as an AUTH LOGIN prompt, and the
// whole input as a backup file, which must read back the same after being
// written again.
#include "email_kit/impl/smtp_client_impl.h"
#include "email_kit/impl/smtp_line_reader.h"
#include "email_kit/impl/smtp_session_establisher.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void parseLines(const QByteArray &input)
{
    int start = 0;
    while (start < input.size()) {
        int end = input.indexOf('\n', start);
        end = end < 0 ? input.size() : end + 1;
        SmtpLine line;
        if (email_kit_impl::SmtpLineReader::parseLine(input.mid(start, end - start), &line)) {
            check(line.isValid());
            check(line.code() >= 200 && line.code() <= 599);
            check(line.isLast() || !line.keyword().isEmpty());
            for (const QChar c : line.keyword())
                check(c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r')
                      && c != QLatin1Char('\n'));
        }
        start = end;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    parseLines(input);

    const QString prompt = email_kit_impl::SmtpSessionEstablisher::decodeAuthLoginPrompt(QString::fromLatin1(input));
    check(!prompt.contains(QChar(0)));

    QList<QueuedMail> mails;
    if (email_kit_impl::SmtpClientImpl::parseBackup(input, &mails)) {
        const QByteArray written = email_kit_impl::SmtpClientImpl::serializeBackup(mails);
        QList<QueuedMail> again;
        check(email_kit_impl::SmtpClientImpl::parseBackup(written, &again));
        check(again.size() == mails.size());
        check(email_kit_impl::SmtpClientImpl::serializeBackup(again) == written);
    }
    return 0;
}
