/*
 * Stores server properties in table SERVER_PROPERTY as a type and its data, with the type serving
 * as the key for updates and lookups, so no id is drawn from the counter.
 */
#include "storage/storage_impl/src/impl/server_property_dao_impl.h"

#include "persistent_data_entities/server_property.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

namespace {

// Column 0 is the type and column 1 the data. The mask keeps the low eight bits: a stored 257
// reads as 1, a stored -1 as 255.
ServerProperty readServerProperty(const QSqlQuery &query)
{
    // The type is one byte wide.
    return ServerProperty::fromTypeAndData(ServerPropertyType::fromInt(query.value(0).toInt() & 0xff),
                                           query.value(1).toByteArray());
}

} // namespace

storage_impl::ServerPropertyDaoImpl::ServerPropertyDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::ServerPropertyDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateServerPropertyTable));
}

void storage_impl::ServerPropertyDaoImpl::insertServerProperty(const ServerProperty &serverProperty)
{
    m_daoImplNeeds->run("INSERT INTO SERVER_PROPERTY (TYPE, DATA) VALUES (?, ?)", STORAGE_IMPL_SITE,
                        int(serverProperty.type().value()), serverProperty.data());
}

// Changes nothing, without an error, when the type has no row yet; a first value has to go through
// insertServerProperty.
void storage_impl::ServerPropertyDaoImpl::updateServerProperty(const ServerProperty &serverProperty)
{
    m_daoImplNeeds->run("UPDATE SERVER_PROPERTY SET DATA = ? WHERE TYPE = ?", STORAGE_IMPL_SITE, serverProperty.data(),
                        int(serverProperty.type().value()));
}

ServerProperty storage_impl::ServerPropertyDaoImpl::findServerPropertyByServerPropertyType(
    const ServerPropertyType &serverPropertyType)
{
    // A type without a row gives a default-constructed ServerProperty.
    return m_daoImplNeeds->readOne<ServerProperty>("SELECT * FROM SERVER_PROPERTY WHERE TYPE = ?", STORAGE_IMPL_SITE,
                                                   readServerProperty, int(serverPropertyType.value()));
}
