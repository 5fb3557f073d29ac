/*
 * Answers property lookups from a hash filled one type at a time by earlier lookups, and asks the
 * DAO on a miss. A write goes to the DAO and then empties the hash, so the next lookup of any type
 * reads the stored state again.
 */
#include "storage/storage_cache/src/impl/server_property_cache.h"

#include "vudov_core/function_name.h"
#include "vudov_core/to_string_builder.h"

namespace storage_cache_impl {

ServerPropertyCache::ServerPropertyCache(ServerPropertyDao *serverPropertyDao)
    : m_serverPropertyDao(serverPropertyDao)
{
}

ServerPropertyCache::~ServerPropertyCache() = default;

void ServerPropertyCache::insertServerProperty(const ServerProperty &serverProperty)
{
    m_serverPropertyDao->insertServerProperty(serverProperty);
    // A lookup made before the insert may have left a null answer for this type, which would hide
    // the new row if it stayed.
    m_hash.clear();
}

void ServerPropertyCache::updateServerProperty(const ServerProperty &serverProperty)
{
    m_serverPropertyDao->updateServerProperty(serverProperty);
    m_hash.clear();
}

ServerProperty ServerPropertyCache::findServerPropertyByServerPropertyType(const ServerPropertyType &serverPropertyType)
{
    // Presence of the key decides, not the value: a remembered null property counts as a hit and
    // saves the query.
    const auto stored = m_hash.constFind(serverPropertyType.value());
    if (stored != m_hash.constEnd())
        return stored.value();
    const ServerProperty serverProperty =
        m_serverPropertyDao->findServerPropertyByServerPropertyType(serverPropertyType);
    m_hash.insert(serverPropertyType.value(), serverProperty);
    return serverProperty;
}

void ServerPropertyCache::clear()
{
    m_hash.clear();
}

QString ServerPropertyCache::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_hash.size()"), m_hash.size());
    return builder.toString();
}

} // namespace storage_cache_impl
