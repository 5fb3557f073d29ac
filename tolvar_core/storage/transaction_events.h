#pragma once

#include <QObject>

// What the storage tells of its transactions, for whoever must not let a
// write be seen before it is in the file: a transaction opened, its COMMIT
// returned, or its writes lost. Emitted on the storage's thread.
class TransactionEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isTransactionOpen() const = 0;

signals:
    // The turn's transaction is open: what its writes announce is not yet
    // in the file.
    void transactionOpened();
    // Its COMMIT returned: every write since transactionOpened is stored.
    void transactionCommitted();
    // Its writes are gone.
    void transactionLost();
};
