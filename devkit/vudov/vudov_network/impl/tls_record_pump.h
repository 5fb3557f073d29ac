#pragma once

#include "vudov_network/impl/tls_buffer.h"

#include <QString>

#include <memory>

struct bio_method_st;
struct bio_st;
struct ssl_ctx_st;
struct ssl_st;

namespace vudov_network_impl {

// One end of a TLS connection as OpenSSL runs it: the handshake, reading
// and writing records, close_notify, over a transport that moves the
// records without blocking. It knows no socket, no event loop and no
// signal; its owner calls it when the transport is ready and is told what
// it waits for. Records the transport did not take wait in a buffer of the
// pump's own: a handshake's flight until its flush, so that it goes out in
// one piece, or what a full transport left over.
class TlsRecordPump {
public:
    // Where the records go and come from.
    class Transport {
    public:
        virtual ~Transport() = default;
        // Bytes taken (more than 0), or -1 with *error an errno value:
        // EAGAIN while full, EINTR to try again, anything else for good.
        virtual long send(const char *data, long size, int *error) = 0;
        // Bytes read (more than 0), 0 at the peer's end, or -1 with *error
        // an errno value: EAGAIN while nothing is there, EINTR to try again.
        virtual long receive(char *data, long size, int *error) = 0;
    };

    // Records the transport has not taken stop further writes from this
    // much on: about one full record.
    static constexpr int CiphertextBufferBound = 17 * 1024;

    enum class Result {
        Done,
        // Call again once the transport has bytes to read.
        WantRead,
        // Call again once the transport takes bytes.
        WantWrite,
        // The peer ended the connection: close_notify, or the transport's end.
        PeerClosed,
        Failed,
    };

    // Not valid (OpenSSL's error queue says why) when OpenSSL cannot make a
    // session from the context.
    TlsRecordPump(ssl_ctx_st *context, std::unique_ptr<Transport> transport);
    ~TlsRecordPump();
    TlsRecordPump(const TlsRecordPump &) = delete;
    TlsRecordPump &operator=(const TlsRecordPump &) = delete;

    bool isValid() const { return m_ssl != nullptr; }
    void startAccept();
    void startConnect();
    bool isHandshaking() const { return m_handshaking; }

    // Done once the handshake has ended; *failure says why it Failed.
    Result handshake(QString *failure);
    // Done with *read plaintext bytes (more than 0) in data.
    Result read(char *data, int maxSize, int *read, QString *failure);
    // Done with *written bytes of data taken (more than 0); never PeerClosed.
    Result write(const char *data, int size, int *written, QString *failure);
    // Sends close_notify and hands the transport what it takes now; best
    // effort, a peer that reads nothing more gets no wait.
    void shutdown();
    bool isSessionResumed() const;

    // Hands the transport what waits; false when the transport failed.
    bool sendPending();
    int pendingSize() const { return m_pending.size(); }
    int pendingCapacity() const { return m_pending.capacity(); }
    void dropPending() { m_pending.clear(); }
    // The errno of the first send the transport refused for good, 0 while
    // none: the peer can take nothing more, and every later send fails at
    // once.
    int sendError() const { return m_sendError; }
    // Bytes the transport has taken since the last call.
    qint64 takeSentBytes();

private:
    static bio_method_st *bioMethod();
    static int bioWrite(bio_st *bio, const char *data, int size);
    static int bioRead(bio_st *bio, char *data, int size);
    static long bioControl(bio_st *bio, int command, long argument, void *pointer);
    // False on a failure other than a full transport.
    bool send(const char *data, int size, int *sent);
    // Why an OpenSSL call failed: its error queue, or else the transport's
    // last error.
    QString failureText() const;

    std::unique_ptr<Transport> m_transport;
    ssl_st *m_ssl = nullptr;
    TlsBuffer m_pending;
    qint64 m_sent = 0;
    int m_sendError = 0;
    // The errno of the transport's last failed call.
    int m_transportError = 0;
    bool m_handshaking = false;
};

// The transport of a connected, non-blocking socket descriptor, which stays
// its owner's; a peer gone raises no SIGPIPE.
class TlsDescriptorTransport : public TlsRecordPump::Transport {
public:
    explicit TlsDescriptorTransport(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    long send(const char *data, long size, int *error) override;
    long receive(char *data, long size, int *error) override;

private:
    const int m_descriptor;
};

} // namespace vudov_network_impl
