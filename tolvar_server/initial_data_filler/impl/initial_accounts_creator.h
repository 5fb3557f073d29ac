#pragma once

#include "tolvar_server_core/tolvar_server_settings.h"

class Engine;

namespace initial_data_filler_impl {

// The initial accounts of a new server: "admin", the test users "bob" and
// "alice" with their pictures, a private room of each with the
// administrator, the public room "Welcome!" and three welcome messages.
class InitialAccountsCreator {
public:
    InitialAccountsCreator(Engine *engine, bool isCloudModeEnabled, const TolvarServerSettings &settings);

    // False when the generated passwords could not be written; nothing is
    // created then.
    bool create();

    static QString testUserText(const QString &userName);
    static QString welcomeText();

private:
    Engine *m_engine;
    bool m_isCloudModeEnabled;
    TolvarServerSettings m_settings;
};

} // namespace initial_data_filler_impl
