#pragma once

#include "storage/transaction_events.h"

namespace storage_test {

// Transactions opened, committed and lost on the test's word, for the
// followers of a storage's transactions.
class ScriptedTransactions : public TransactionEvents {
public:
    bool isTransactionOpen() const override { return m_isOpen; }

    void open()
    {
        m_isOpen = true;
        emit transactionOpened();
    }
    void commit()
    {
        m_isOpen = false;
        emit transactionCommitted();
    }
    void lose()
    {
        m_isOpen = false;
        emit transactionLost();
    }

private:
    bool m_isOpen = false;
};

} // namespace storage_test
