/*
 * Puts the delivery of an outermost event between the opening of the storage's event scope and its
 * end or rollback, with a depth count to tell nested events apart.
 */
#include "tolvar_server_app/src/storage_event_guard.h"

#include "storage/storage_cache.h"
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"

#include <QDebug>

StorageEventGuard::StorageEventGuard(StorageImpl *storage, StorageCache *cache)
    : m_storage(storage)
    , m_cache(cache)
{
}

bool StorageEventGuard::run(const std::function<bool()> &deliver)
{
    // Without a storage there is no scope to open. On this path a StorageException is not caught
    // here but leaves run.
    if (m_depth > 0 || m_storage == nullptr)
        return deliver();
    storage_impl::TransactionAutomator *automator = m_storage->daoImplNeeds()->transactionAutomator();
    // Every way out below lowers the count again; if it stayed at 1, all later events would run
    // without a scope.
    ++m_depth;
    automator->beginEventScope();
    try {
        const bool handled = deliver();
        automator->endEventScope();
        --m_depth;
        return handled;
    } catch (const StorageException &exception) {
        // The result only chooses the wording of the log line.
        const bool undone = automator->rollBackEventScope();
        --m_depth;
        if (m_cache != nullptr)
            m_cache->clear();
        qCritical().noquote() << exception.toString()
                              << (undone ? "- the event's writes are undone" : "- the writes of this turn are lost")
                              << "(events it sent stay sent)";
        return false;
    } catch (...) {
        // Not a storage failure: its writes stay, as they would unguarded.
        automator->endEventScope();
        --m_depth;
        throw;
    }
}
