#pragma once

#include "tolvar_server_app/src/command_line_args.h"

class Engine;

// Runs the one-shot administrator commands of the command line through the
// engine. Whatever they report, the start-up goes on.
class CommandLineArgsHandler {
public:
    explicit CommandLineArgsHandler(const CommandLineArgs &args);

    // Throws StorageException when the storage fails.
    void execute(Engine *engine);
    bool executeCreateAdminCommand(Engine *engine) const;
    bool executeUpdateUserPasswordCommand(Engine *engine) const;

private:
    CommandLineArgs m_args;
};
