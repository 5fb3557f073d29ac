#pragma once

#include <QByteArray>

namespace ldap_impl {

// One LDAP message on the wire: the outer SEQUENCE around the content that
// LDAPMessage::toByteArray gives.
class LDAPMessageEnvelope {
public:
    // The largest element announced in a received buffer; a longer one is
    // taken as garbage rather than waited for.
    static constexpr int MaxElementSize = 16 * 1024 * 1024;
    // Octets without any SEQUENCE identifier kept while more may follow.
    static constexpr int MaxOctetsWithoutSequence = 1024;

    enum class Take { None, Taken, Malformed };

    LDAPMessageEnvelope() = default;
    explicit LDAPMessageEnvelope(const QByteArray &content)
        : m_isNull(false)
        , m_content(content)
    {
    }

    bool isNull() const { return m_isNull; }
    QByteArray content() const { return m_content; }
    // 30, the content's length octets, the content; nothing when null.
    QByteArray toByteArray() const;

    // Takes the first message from the octets of buffer from *position on.
    // Octets before the first 30 are skipped (all of them once more than
    // MaxOctetsWithoutSequence have no 30). A message is taken only when
    // every element behind it is complete too. *splitEnd remembers how far
    // the elements are known complete, so each octet is looked at once
    // however many calls a long burst takes. Taken: *out holds the message
    // and *position is past it. Malformed: a header that will never read
    // (tag 0, multi-octet tag, unsupported, negative or oversized length).
    static Take take(const QByteArray &buffer, int *position, int *splitEnd, LDAPMessageEnvelope *out);

private:
    bool m_isNull = true;
    QByteArray m_content;
};

} // namespace ldap_impl
