// Stands in for the server program in the control panel's tests. Prints
// "arg:<argument>" per argument (its process id first to the file
// TOLVAR_STUB_PID_FILE names, when set), then behaves as TOLVAR_STUB_MODE says:
//   run (default)  prints "stub running" and waits; SIGTERM ends it with 0
//   serve          prints no arguments, a few lines like a server's, and waits
//   exit           exits at once with 3
//   crash          aborts
//   ignore-term    ignores SIGTERM and waits
//   flood:N        writes N numbered lines, then waits like run
//   bytes:HEX      writes the bytes in two writes split in the middle, then waits
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void writeAll(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void waitForever()
{
    for (;;)
        ::pause();
}

void onTerm(int)
{
    ::_exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGTERM, &onTerm);
    if (const char *pidFile = std::getenv("TOLVAR_STUB_PID_FILE")) {
        if (FILE *file = std::fopen(pidFile, "w")) {
            std::fprintf(file, "%d\n", int(::getpid()));
            std::fclose(file);
        }
    }
    const char *modeText = std::getenv("TOLVAR_STUB_MODE");
    const std::string mode = modeText ? modeText : "run";
    if (mode == "serve") {
        writeAll("12:00:00:000 INFO Server::start:1 - Listening on 127.0.0.1:7777\n");
        writeAll("12:00:00:001 WARNING Server::start:2 - A warning line\n");
        writeAll("12:00:00:002 CRITICAL Server::start:3 - A critical line\n");
        waitForever();
    }
    for (int i = 1; i < argc; ++i)
        writeAll(std::string("arg:") + argv[i] + "\n");
    if (mode == "exit")
        return 3;
    if (mode == "crash")
        std::abort();
    if (mode == "ignore-term") {
        std::signal(SIGTERM, SIG_IGN);
        writeAll("stub ignoring SIGTERM\n");
        waitForever();
    }
    if (mode.rfind("flood:", 0) == 0) {
        const long count = std::strtol(mode.c_str() + 6, nullptr, 10);
        std::string chunk;
        for (long i = 0; i < count; ++i) {
            chunk += "line " + std::to_string(i) + "\n";
            if (chunk.size() > 60000) {
                writeAll(chunk);
                chunk.clear();
            }
        }
        writeAll(chunk);
        writeAll("flood done\n");
        waitForever();
    }
    if (mode.rfind("bytes:", 0) == 0) {
        const std::string hex = mode.substr(6);
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        const std::size_t half = bytes.size() / 2;
        writeAll(bytes.substr(0, half));
        ::usleep(200 * 1000);
        writeAll(bytes.substr(half));
        waitForever();
    }
    writeAll("stub running\n");
    waitForever();
}
