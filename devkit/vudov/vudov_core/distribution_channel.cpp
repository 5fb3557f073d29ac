/*
 * Holds the one channel this build reports and turns channel values into names.
 */
#include "vudov_core/distribution_channel.h"

#include <QtDebug>

DistributionChannel::ChannelType DistributionChannel::channelType()
{
    static const ChannelType type = Web;
    return type;
}

QString DistributionChannel::channelName()
{
    return channelName(channelType());
}

QString DistributionChannel::channelName(ChannelType type)
{
    switch (type) {
    case Web:
        return QStringLiteral("Web");
    case AppStore:
        return QStringLiteral("AppStore");
    case GooglePlay:
        return QStringLiteral("GooglePlay");
    }
    // Reached only by a number cast to the enum; leaving out a default label lets the compiler
    // warn about an unhandled enumerator.
    qCritical() << "Unprocessed DistributionChannel::ChannelType: " << int(type);
    return QString();
}
