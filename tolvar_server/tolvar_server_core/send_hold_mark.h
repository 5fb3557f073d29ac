#pragma once

// Whether the pool holds messages for a connection while a transaction is
// open. The connection carries it; only its pool reads or sets it.
class SendHoldMark {
    friend class ConnectionPool;
    bool m_isSet = false;
};
