#pragma once

// The bounds of the relay, named so that tests can shorten them.
struct UdpRelayLimits {
    // IVs a session's datagrams may bring under one key; above an hour of
    // datagrams at 100 per second. Keys are renewed hourly.
    static constexpr int DefaultMaxAcceptedIvCount = 1 << 19;
    // Any host can send datagrams with an unknown hash; their line is written
    // at most once per interval.
    static constexpr int DefaultUnknownHashLogIntervalMs = 1000;

    int maxAcceptedIvCount = DefaultMaxAcceptedIvCount;
    int unknownHashLogIntervalMs = DefaultUnknownHashLogIntervalMs;
};
