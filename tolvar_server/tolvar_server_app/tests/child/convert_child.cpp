// Runs one conversion of the storage folder given as the first argument.
// With a second argument N, the process stops for good once N rows of
// TEXT_MESSAGE have gone into the new file, after printing "stalled": the
// test then kills it in the middle of the copy.
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace {

int stallAfterRows = -1;
int insertedRows = 0;

int traceStatement(unsigned, void *, void *, void *sql)
{
    if (std::strncmp(static_cast<const char *>(sql), "INSERT INTO TEXT_MESSAGE ", 25) == 0
        && ++insertedRows == stallAfterRows) {
        std::fputs("stalled\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    return 0;
}

int traceEveryConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traceStatement, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    if (arguments.size() > 2) {
        stallAfterRows = arguments.at(2).toInt();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceEveryConnection));
    }
    V8ToV9DatabaseConvertor convertor;
    return convertor.tryToConvertIfNotExists(arguments.at(1)) ? 0 : 1;
}
