// Peer text through the push text helpers and relay replies through their
// parser. The first byte picks the target. Aborts when the plain text grows
// beyond its HTML, a reference decodes to more than one code point, a
// decoded reference does not come back from plain text, or a relay reply
// gives an error code the parser does not make.
#include "push_notification_sender/impl/push_text.h"
#include "push_notification_sender/impl/push_token_manager.h"

#include <QtGlobal>

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void silence(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(silence);
    Q_UNUSED(previous);
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    using namespace push_notification_sender_impl;
    switch (data[0] % 3) {
    case 0: {
        const QString html = QString::fromUtf8(bytes);
        check(htmlToPlainText(html).size() <= html.size());
        break;
    }
    case 1: {
        const QString reference = QString::fromUtf8(bytes);
        const QString character = decodeHtmlEntity(reference);
        // A surrogate code point comes back as replacement characters only.
        check(character.toUcs4().size() <= 1 || character.count(QChar(0xFFFD)) == character.size());
        if (!character.isEmpty() && reference.startsWith(QLatin1Char('&')) && reference.endsWith(QLatin1Char(';'))
            && reference.indexOf(QLatin1Char(';')) == reference.size() - 1 && !reference.contains(QLatin1Char('<')))
            check(htmlToPlainText(reference) == character);
        break;
    }
    default: {
        // Qt 5.15's JSON parser leaks the old value of a key that comes twice
        // when that value is an object or an array (seed
        // reply_duplicate_object_keys); that leak is Qt's, not the reply's.
        __lsan::ScopedDisabler qtJsonLeak;
        const PushTokensReply reply = PushTokensReply::fromJson(bytes);
        check(reply.m_serverErrorCode <= 5 || reply.m_serverErrorCode == 100);
        check(reply.m_serverErrorCode != 0 || reply.m_serverErrorDetails.isEmpty());
        reply.toString();
        break;
    }
    }
    return 0;
}
