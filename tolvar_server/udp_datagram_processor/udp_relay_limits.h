#pragma once

#include "vudov_core/log_line_bound.h"

// The bounds of the relay, named so that tests can shorten them.
struct UdpRelayLimits {
    // IVs a session's datagrams may bring under one key; above an hour of
    // datagrams at 100 per second. Keys are renewed hourly.
    static constexpr int DefaultMaxAcceptedIvCount = 1 << 19;
    // Any host can send datagrams with an unknown hash; their line is written
    // at most once per interval.
    static constexpr int DefaultUnknownHashLogIntervalMs = 1000;

    // Whoever knows a session's hash (it travels in clear) can send it
    // datagrams that do not decrypt: their lines are bounded per session,
    // with one summary per interval.
    static constexpr qint64 DefaultDecryptFailureLogSummaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs;

    int maxAcceptedIvCount = DefaultMaxAcceptedIvCount;
    int unknownHashLogIntervalMs = DefaultUnknownHashLogIntervalMs;
    qint64 decryptFailureLogSummaryIntervalMs = DefaultDecryptFailureLogSummaryIntervalMs;
};
