#pragma once

#include "persistent_data_entities/user_intercom_summary.h"

class Engine;

// The summary with each direction cut down to the rooms where the summary's
// user may use it: listen for received audio, talk for streamed audio, watch
// and stream for camera video. A null summary stays null.
UserIntercomSummary filterUserIntercomSummaryByPermissions(Engine *engine, const UserIntercomSummary &summary);
