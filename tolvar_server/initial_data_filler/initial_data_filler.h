#pragma once

#include <QString>

class Engine;
class TolvarServerSettings;

// Gives a server whose database holds no user its first data: the initial
// accounts at once, or, with a test-data folder, a generated data set built
// over later event-loop turns.
class InitialDataFiller {
public:
    // Does nothing when any user exists. False (logged) when the passwords
    // of the initial accounts could not be written: the start must end.
    // A failing storage throws StorageException.
    static bool fill(const QString &testDataDir, bool isCloudModeEnabled, Engine *engine,
                     const TolvarServerSettings &settings);
};
