/*
 * Turns the server's command line into checked settings. The constructor takes out the cloud
 * switch, sets up the options that go with that mode, lets QCommandLineParser read the arguments
 * and then checks the values one after another. The first error is logged and ends the process
 * with code 1, so a finished object holds settings that passed these checks. A separate step
 * writes over the password in argv once it has been read.
 */
#include "tolvar_server_app/src/command_line_args.h"

#include "vudov_core/password_input_validator.h"
#include "vudov_core/user_name_input_validator.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Looked for as this exact argument before parsing and never registered as an option, so "-cloud"
// with one dash is refused as unknown.
const char CloudSwitch[] = "--cloud";
const char DefaultStorageDir[] = "./storage";

// Gives the form used in help and error texts, for example '--listen'.
QString quoted(const QCommandLineOption &option)
{
    return QStringLiteral("'--") + option.names().first() + QLatin1Char('\'');
}

// Doesn't return, so the checks below need no else branch. std::exit doesn't unwind the stack: the
// destructors of the caller's local objects don't run.
[[noreturn]] void fail(const QString &message)
{
    qCritical() << message;
    std::exit(1);
}

// Builds one sample command line for the help text. A pair with an empty second part stands for an
// option without a value.
QString example(const QString &title, const QString &program, const QList<std::pair<QString, QString>> &pairs)
{
    QString line = QStringLiteral("  ") + program;
    for (const auto &pair : pairs) {
        // An option without a value leaves a space at the end of the line: after "--create-admin "
        // the next option follows directly, without a second space.
        if (!line.endsWith(QLatin1Char(' ')))
            line += QLatin1Char(' ');
        line += QStringLiteral("--") + pair.first + QLatin1Char(' ') + pair.second;
    }
    return QStringLiteral("\r\n\r\nExample (") + title + QStringLiteral("):\r\n") + line;
}

} // namespace

CommandLineArgs::CommandLineArgs(const QCoreApplication &application)
{
    QStringList arguments = application.arguments();
    // Has to happen before parsing, because the parser would reject the unregistered switch and
    // because the mode decides which options are added below. Repeated switches are all removed
    // and count as one.
    m_isCloudModeEnabled = arguments.removeAll(QString::fromLatin1(CloudSwitch)) > 0;

    QCommandLineParser parser;
    // Lets "-password" mean the same as "--password" instead of a row of one-letter options.
    // overwritePasswordArguments has to know both spellings for this reason.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();

    // Both validators only supply their hint texts for the help here; the name and password given
    // are not run through them in this constructor.
    const UserNameInputValidator userNameValidator;
    const PasswordInputValidator passwordValidator(true);
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Causes the Tolvar Server to listen on the interface specified by "
                                                   "HOST:PORT."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption storageDir(
        QStringLiteral("storage-dir"),
        QStringLiteral("The directory where Tolvar Server will keep database and attachments."),
        QStringLiteral("STORAGE_DIR"), QString::fromLatin1(DefaultStorageDir));
    const QCommandLineOption createAdmin(QStringLiteral("create-admin"),
                                         QStringLiteral("Create a new user with administrator rights."));
    const QCommandLineOption changePassword(QStringLiteral("change-password"),
                                            QStringLiteral("Change the password of an existing user."));
    const QString forCommands = quoted(createAdmin) + QStringLiteral(" or ") + quoted(changePassword);
    const QCommandLineOption userName(QStringLiteral("username"),
                                      QStringLiteral("Specifies username for ") + forCommands
                                          + QStringLiteral(" option. ") + userNameValidator.hintText(),
                                      QStringLiteral("USER_NAME"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Specifies password for ") + forCommands
                                          + QStringLiteral(" option ") + passwordValidator.hintText(),
                                      QStringLiteral("USER_PASSWORD"));
    const QCommandLineOption controlServer(QStringLiteral("control-server"),
                                           QStringLiteral("Causes the Tolvar Server to connect to Control Server on "
                                                          "HOST:PORT when run in daemon mode."),
                                           QStringLiteral("HOST:PORT"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout-in-sec"),
        QStringLiteral("Causes the Tolvar Server to quit if not connections for specified seconds."),
        QStringLiteral("IDLE_TIMEOUT"));
    QCommandLineOption testDataDir(
        QStringLiteral("test-data-dir"),
        QStringLiteral("Specifies the path to the directory containing the data to populate the test database."),
        QStringLiteral("TEST_DATA_DIR"));
    // Left out of the help text but parsed like the other options.
    testDataDir.setFlags(QCommandLineOption::HiddenFromHelp);

    parser.addOption(listen);
    parser.addOption(storageDir);
    parser.addOption(createAdmin);
    parser.addOption(changePassword);
    parser.addOption(userName);
    parser.addOption(password);
    // Outside cloud mode these two stay unknown to the parser, so giving one of them ends the
    // program with an error.
    if (m_isCloudModeEnabled) {
        parser.addOption(controlServer);
        parser.addOption(idleTimeout);
    }
    parser.addOption(testDataDir);

    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    const QString program = arguments.value(0);
    const QString listenExample = QStringLiteral("127.0.0.1:7777");
    parser.setApplicationDescription(
        QStringLiteral("\r\nThe Tolvar Server is the server-side part of the Tolvar messenger")
        + example(QStringLiteral("in minimal configuration"), program, {{QStringLiteral("listen"), listenExample}})
        + example(QStringLiteral("set server storage directory"), program,
                  {{QStringLiteral("listen"), listenExample},
                   {QStringLiteral("storage-dir"), QString::fromLatin1(DefaultStorageDir)}})
        + example(QStringLiteral("create a new user with administrator rights"), program,
                  {{QStringLiteral("listen"), listenExample},
                   {QStringLiteral("create-admin"), QString()},
                   {QStringLiteral("username"), QStringLiteral("admin")},
                   {QStringLiteral("password"), QStringLiteral("brindo")}})
        + example(QStringLiteral("change the password of an existing user"), program,
                  {{QStringLiteral("listen"), listenExample},
                   {QStringLiteral("change-password"), QString()},
                   {QStringLiteral("username"), QStringLiteral("admin")},
                   {QStringLiteral("password"), QStringLiteral("brindo")}}));

    // Counted after the cloud switch was removed, so "--cloud" alone also shows the help. showHelp
    // ends the process with code 1, and the description must be set before it.
    if (arguments.size() < 2)
        parser.showHelp(1);
    // Answers help and version requests and ends the process, as it does on unknown options or
    // missing values. The checks below therefore run only on a command line that could be parsed.
    parser.process(arguments);

    const QString listenValue = parser.value(listen);
    // A missing option and one given with an empty value both arrive here as an empty string and
    // get the same message.
    if (listenValue.isEmpty())
        fail(QStringLiteral("The ") + quoted(listen) + QStringLiteral(" option is required."));
    m_listenHostPort = HostPort::fromString(listenValue);
    if (m_listenHostPort.isNull())
        fail(QStringLiteral("Invalid ") + quoted(listen) + QStringLiteral(" option. ") + listen.valueName()
             + QStringLiteral(" format is expected."));
    m_storageDir = parser.value(storageDir);
    // The default applies when the option is absent, so this is reached only when an empty
    // directory was given explicitly.
    if (m_storageDir.isEmpty())
        fail(QStringLiteral("The ") + quoted(storageDir) + QStringLiteral(" option is required."));

    m_isCreateAdminSet = parser.isSet(createAdmin);
    m_isChangePasswordSet = parser.isSet(changePassword);
    m_userName = parser.value(userName);
    m_password = parser.value(password);
    // The two commands exclude each other, and each needs a name and a password. With neither
    // command set, a name or password is stored without a check and without a message.
    if (m_isCreateAdminSet) {
        if (m_isChangePasswordSet)
            fail(QStringLiteral("The options ") + quoted(createAdmin) + QStringLiteral(" and ") + quoted(changePassword)
                 + QStringLiteral(" can't be used simultaneously."));
        if (m_userName.isEmpty())
            fail(QStringLiteral("The ") + quoted(userName)
                 + QStringLiteral(" option is required to create new user with admin rights."));
        if (m_password.isEmpty())
            fail(QStringLiteral("The ") + quoted(password)
                 + QStringLiteral(" option is required to create new user with admin rights."));
    } else if (m_isChangePasswordSet) {
        if (m_userName.isEmpty())
            fail(QStringLiteral("The ") + quoted(userName)
                 + QStringLiteral(" option is required to change user password."));
        if (m_password.isEmpty())
            fail(QStringLiteral("The ") + quoted(password)
                 + QStringLiteral(" option is required to update user password."));
    }

    if (m_isCloudModeEnabled) {
        // Read only in cloud mode, as the option isn't registered otherwise and the parser would
        // warn about asking for it.
        const QString controlServerValue = parser.value(controlServer);
        if (controlServerValue.isEmpty())
            fail(QStringLiteral("The ") + quoted(controlServer) + QStringLiteral(" option is required."));
        m_controlServerHostPort = HostPort::fromString(controlServerValue);
        if (m_controlServerHostPort.isNull())
            fail(QStringLiteral("Invalid ") + quoted(controlServer) + QStringLiteral(" option. ")
                 + controlServer.valueName() + QStringLiteral(" format is expected."));
        const QString idleValue = parser.value(idleTimeout);
        // Without a value the timeout keeps the initial value it has in the class.
        if (!idleValue.isEmpty()) {
            bool ok = false;
            // Accepts decimal numbers from 0 to 65535. "70000", "-1" and "10s" all set ok to false
            // and end the program.
            m_idleTimeoutInSec = idleValue.toUShort(&ok, 10);
            if (!ok)
                fail(QStringLiteral("The ") + quoted(idleTimeout) + QStringLiteral(" option is invalid."));
        }
    }
    // Has no default, so an empty string means that it wasn't given.
    m_testDataDir = parser.value(testDataDir);
}

// Replaces password values in argv with stars in place, as on Linux the process list shows this
// same memory. Call it after the constructor when argv is the array given to the application:
// QCoreApplication reads its arguments from there, and the constructor would otherwise store the
// stars.
void CommandLineArgs::overwritePasswordArguments(int argc, char **argv)
{
    static const char *const names[] = {"--password", "-password"};
    for (int i = 1; i < argc; ++i) {
        char *argument = argv[i];
        // After a bare "--" the parser takes everything as positional arguments, so no option can
        // follow.
        if (std::strcmp(argument, "--") == 0)
            return;
        for (const char *name : names) {
            const size_t length = std::strlen(name);
            // The form with the value as the next argument: "--password abc" becomes "--password
            // ***". The bound check covers an option that stands last, with no value after it.
            if (std::strcmp(argument, name) == 0 && i + 1 < argc) {
                // Steps onto the value, so the outer loop goes on behind it and a value that looks
                // like an option isn't examined as one.
                ++i;
                std::memset(argv[i], '*', std::strlen(argv[i]));
                break;
            }
            // The form with an equals sign. For "--password=abc" the length is 10, argument[10] is
            // '=' and the value starts at 11. The '=' test leaves longer option names alone; when
            // the prefix matches, that index is at most the terminating zero.
            if (std::strncmp(argument, name, length) == 0 && argument[length] == '=') {
                char *value = argument + length + 1;
                // Writes exactly as many stars as there were characters, so the terminator and the
                // arguments behind it stay intact.
                std::memset(value, '*', std::strlen(value));
                break;
            }
        }
    }
}
