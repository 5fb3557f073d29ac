// Octets from a directory: the BER split with every typed reader on each
// element (nested lists to a bounded depth), the LDAP message reader, and
// the envelope taking fed in pieces (the first byte sets the piece size),
// which must agree with a taking that forgets what it already split.
#include "asn1/asn1_arg_list.h"
#include "ldap/impl/ldap_message.h"
#include "ldap/impl/ldap_message_envelope.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Counted from 0 for the outermost list: lists at depth 8 are still read, but those inside them
// are not opened.
constexpr int MaxDepth = 8;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Tries each typed reader on each element, whatever its type, so a reader also meets elements it
// has to refuse. Most results are ignored; the calls just have to return.
void readAll(const Asn1ArgList &list, int depth)
{
    check(list.count() >= 0);
    // Goes one index past either end: for two elements it tries -1, 0, 1 and 2, and only 0 and 1
    // may be readable.
    for (int i = -1; i <= list.count(); ++i) {
        QByteArray raw;
        QByteArray content;
        const bool withHeader = list.readRaw(i, true, &raw);
        const bool withoutHeader = list.readRaw(i, false, &content);
        check(withHeader == (i >= 0 && i < list.count()));
        // The header stands in front of the content, so the content must be the tail of the raw
        // element: 04 02 61 62 ends with 61 62.
        if (withoutHeader)
            check(raw.endsWith(content));
        int number = 0;
        list.readInteger(i, &number);
        list.readEnumerated(i, &number);
        QByteArray octets;
        if (list.readOctetString(i, &octets))
            check(octets == content);
        QString text;
        list.readString(i, &text);
        Asn1ArgList nested;
        if (depth < MaxDepth && list.readSequence(i, &nested))
            readAll(nested, depth + 1);
        if (depth < MaxDepth && list.readSet(i, &nested))
            readAll(nested, depth + 1);
    }
}

// Two takers walk the same growing buffer. The first carries splitEnd from call to call, the
// second starts each call with it reset to its position; result, position and content must match
// every time.
void takeInPieces(const QByteArray &stream, int piece)
{
    using ldap_impl::LDAPMessageEnvelope;
    QByteArray received;
    int position = 0;
    int splitEnd = 0;
    int freshPosition = 0;
    for (int offset = 0; offset < stream.size(); offset += piece) {
        // Taken bytes are not removed, since both positions count from the start of this buffer.
        received += stream.mid(offset, piece);
        // One piece may complete several envelopes, so taking goes on until a call yields none.
        for (;;) {
            LDAPMessageEnvelope a;
            LDAPMessageEnvelope b;
            int freshSplitEnd = freshPosition;
            const auto takeA = LDAPMessageEnvelope::take(received, &position, &splitEnd, &a);
            const auto takeB = LDAPMessageEnvelope::take(received, &freshPosition, &freshSplitEnd, &b);
            check(takeA == takeB);
            check(position == freshPosition);
            check(a.content() == b.content());
            check(position >= 0 && position <= received.size());
            check(splitEnd >= position || takeA != LDAPMessageEnvelope::Take::Taken);
            // A malformed stream ends the run; the pieces after it are not fed.
            if (takeA == LDAPMessageEnvelope::Take::Malformed)
                return;
            if (takeA != LDAPMessageEnvelope::Take::Taken)
                break;
            // What was consumed so far must end with the content just taken.
            check(received.mid(0, position).endsWith(a.content()));
            std::unique_ptr<ldap_impl::LDAPMessage> message(ldap_impl::LDAPMessage::createFromByteArray(a.content()));
            if (message)
                check(message->isNull() == (message->protocolOp() == -1));
        }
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
    if (size == 0)
        return 0;
    // Gives 1 to 128: byte 127 gives 128, byte 128 gives 1 again. A piece of 0 would keep the loop
    // over the stream from advancing.
    const int piece = 1 + data[0] % 128;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size - 1));

    Asn1ArgList list;
    if (Asn1ArgList::fromByteArray(stream, &list)) {
        // An accepted stream must come back byte for byte, although BER has more than one way to
        // write a length.
        check(list.toByteArray() == stream);
        readAll(list, 0);
    }
    std::unique_ptr<ldap_impl::LDAPMessage> message(ldap_impl::LDAPMessage::createFromByteArray(stream));
    // The encoding is not compared with the input; writing any accepted message just has to
    // succeed without a crash.
    if (message)
        message->toByteArray();
    takeInPieces(stream, piece);
    return 0;
}
