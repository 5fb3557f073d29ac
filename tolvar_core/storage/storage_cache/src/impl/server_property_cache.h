#pragma once

#include "persistent_data_entities/server_property.h"
#include "storage/server_property_dao.h"

#include <QHash>
#include <QString>

namespace storage_cache_impl {

// Remembers every property asked for by type, a missing one included, and
// forgets them all on any write.
class ServerPropertyCache : public ServerPropertyDao {
public:
    explicit ServerPropertyCache(ServerPropertyDao *serverPropertyDao);
    ~ServerPropertyCache() override;

    void insertServerProperty(const ServerProperty &serverProperty) override;
    void updateServerProperty(const ServerProperty &serverProperty) override;
    ServerProperty findServerPropertyByServerPropertyType(const ServerPropertyType &serverPropertyType) override;

    void clear();
    QString toString() const;

private:
    ServerPropertyDao *m_serverPropertyDao;
    // Keyed by the type's stored number.
    QHash<quint8, ServerProperty> m_hash;
};

} // namespace storage_cache_impl
