#pragma once

#include <QString>

// Where this build of the program is distributed.
class DistributionChannel {
public:
    enum ChannelType {
        Web = 0,
        AppStore = 1,
        GooglePlay = 2,
    };

    // Computed once; desktop Linux builds are distributed from the web.
    static ChannelType channelType();
    static QString channelName();
    // "Web", "AppStore", "GooglePlay"; any other value logs a critical line
    // and gives an empty name.
    static QString channelName(ChannelType type);
};
