#pragma once

#include "storage/server_property_dao.h"

namespace storage_impl {

class DaoImplNeeds;

// The server's settings in table SERVER_PROPERTY. It holds secrets (the
// directory and SMTP passwords, the self-signed key, the web API token
// digests): nothing here logs a row's data, and a failure logs only the
// database's error text.
class ServerPropertyDaoImpl : public ServerPropertyDao {
public:
    explicit ServerPropertyDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    void insertServerProperty(const ServerProperty &serverProperty) override;
    void updateServerProperty(const ServerProperty &serverProperty) override;
    ServerProperty findServerPropertyByServerPropertyType(const ServerPropertyType &serverPropertyType) override;

private:
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
