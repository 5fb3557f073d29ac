/*
 * Checks the input validators, the password strength estimate behind them and the choice of
 * localized text. Validators return a result holding a validity flag, the input to keep, a message
 * and a colour, and the tests compare these parts against tables. Length rules run over all three
 * validator set-ups through a small factory, while character rules and strength levels have tables
 * of their own. The strength rows follow an entropy estimate in bits, whose level also decides the
 * message and colour of an accepted password.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/localized_text.h"
#include "vudov_core/password_input_validator.h"
#include "vudov_core/password_strength.h"
#include "vudov_core/user_name_input_validator.h"

#include <QTest>

#include <memory>

namespace {

// Turns the kind column into a validator, since a table row holds text more easily than an object.
// Text that matches neither name yields the password validator with its strength check off, so a
// new kind needs its own branch here.
std::unique_ptr<AbstractInputValidator> makeValidator(const QString &kind)
{
    if (kind == QLatin1String("user name"))
        return std::make_unique<UserNameInputValidator>();
    if (kind == QLatin1String("password"))
        return std::make_unique<PasswordInputValidator>(1);
    return std::make_unique<PasswordInputValidator>(0);
}

} // namespace

class InputValidatorsTest : public QObject {
    Q_OBJECT

private slots:
    void lengthRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        const QString tooShort = QStringLiteral("Must be min 1 character(s) long");
        const QString tooLong = QStringLiteral("Must be max 128 character(s) long");
        // Three kinds times four lengths give twelve rows, on both sides of each limit: 0 and 129
        // fail, 1 and 128 pass, so both limits are inclusive.
        for (const char *kind : {"user name", "password", "password, no strength check"}) {
            QTest::addRow("%s 0", kind) << kind << 0 << false << tooShort;
            QTest::addRow("%s 1", kind) << kind << 1 << true << QString();
            QTest::addRow("%s 128", kind) << kind << 128 << true << QString();
            QTest::addRow("%s 129", kind) << kind << 129 << false << tooLong;
        }
    }
    void lengthRule()
    {
        QFETCH(QString, kind);
        QFETCH(int, length);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        // The letter x is allowed by the user name and password rules alike, so length is the one
        // thing that can fail here.
        const QString input(length, QLatin1Char('x'));
        const InputValidationResult result = makeValidator(kind)->validate(input);
        QCOMPARE(result.isValid(), valid);
        if (valid) {
            QCOMPARE(result.input(), input);
            // A valid password carries its strength line instead.
            if (kind != QLatin1String("password"))
                QCOMPARE(result.message(), QString());
        } else {
            QCOMPARE(result.message(), message);
            QCOMPARE(result.input(), input);
            QCOMPARE(result.color(), QStringLiteral("#ff0000"));
        }
    }

    void lengthCountsUtf16Units()
    {
        // One character outside the basic plane is two units.
        AbstractInputValidator validator(2, 2);
        // These four UTF-8 bytes decode to one code point stored as a surrogate pair, so size() is
        // 2. Counting visible characters would give 1 and fail the minimum.
        QVERIFY(validator.validate(QString::fromUtf8("\xF0\x9F\x98\x80")).isValid());
        QCOMPARE(validator.validate(QStringLiteral("a")).message(), QStringLiteral("Must be min 2 character(s) long"));
        QCOMPARE(validator.validate(QStringLiteral("a")).color(), QStringLiteral("#ff0000"));
        // Red is also the colour of a valid result here, so the colour must not be read as a sign
        // of failure.
        QCOMPARE(validator.validate(QStringLiteral("ab")).color(), QStringLiteral("#ff0000"));
    }

    void userNameCharacters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        // The accepted column is what the result hands back: the input in lower case with the
        // disallowed characters removed, even when the input is judged invalid.
        QTest::addColumn<QString>("accepted");
        QTest::newRow("dot and capitals") << "John.Doe" << true << "john.doe";
        QTest::newRow("space") << "John Doe" << false << "johndoe";
        QTest::newRow("three bad characters") << QStringLiteral("a b\tc\x7f") << false << "abc";
        // Codes 33 and 126 are the ends of the accepted range; space, code 32, falls just outside
        // it.
        QTest::newRow("edges 33 and 126") << "!~" << true << "!~";
        QTest::newRow("DEL") << QStringLiteral("x\x7f") << false << "x";
        // The letter y is not a hexadecimal digit, so the escape ends after 1f. Followed by a
        // letter from a to f, it would swallow that letter too.
        QTest::newRow("control 31") << QStringLiteral("\x1fy") << false << "y";
        // A non-ASCII letter is dropped, not replaced by a similar one.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("J\xC3\xB6rg") << false << "jrg";
        // Nothing is left after filtering, yet the message is still the one about characters, not
        // the one about length.
        QTest::newRow("only bad characters") << "   " << false << "";
    }
    void userNameCharacters()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, accepted);
        const InputValidationResult result = UserNameInputValidator().validate(input);
        QCOMPARE(result.isValid(), valid);
        QCOMPARE(result.input(), accepted);
        QCOMPARE(result.message(), valid ? QString() : QStringLiteral("Use ASCII printable characters only"));
        QCOMPARE(result.color(), QStringLiteral("#ff0000"));
    }

    void hintTexts()
    {
        QCOMPARE(AbstractInputValidator(3, 20).hintText(),
                 QStringLiteral("The field must be from 3 to 20 characters long."));
        QCOMPARE(UserNameInputValidator().hintText(),
                 QStringLiteral("Username must be unique, from 1 to 128 characters long and contain ASCII printable "
                                "characters only."));
        QCOMPARE(PasswordInputValidator(1).hintText(),
                 QStringLiteral("Password must be from 1 to 128 characters long. It should be mix of upper and lower "
                                "case Latin letters, numbers and special characters."));
        // The hint does not depend on the strength switch, though the switch changes what is
        // accepted.
        QCOMPARE(PasswordInputValidator(0).hintText(), PasswordInputValidator(1).hintText());
    }

    void passwordValidation_data()
    {
        QTest::addColumn<int>("checkStrength");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("color");
        // The doubled s counts once, leaving 7 letters from a pool of 26: 7 x 4.70 = 32.9 bits,
        // which lies between 30 and 45 and so is Weak.
        QTest::newRow("eight letters, one doubled") << 1 << "password" << true << "Strength: Weak"
                                                    << "#ffb000";
        QTest::newRow("one character") << 1 << "a" << true << "Strength: Very weak"
                                       << "#ff8000";
        // Unlike a user name, a rejected password is handed back unchanged, with nothing filtered
        // out.
        QTest::newRow("space") << 1 << "pass word" << false << "Use Latin letters, numbers and special characters"
                               << "#ff0000";
        QTest::newRow("non-ASCII") << 1 << QString::fromUtf8("p\xC3\xA4ss") << false
                                   << "Use Latin letters, numbers and special characters"
                                   << "#ff0000";
        // With the switch at 0 the character check is skipped along with the strength line: the
        // space passes and the message stays empty.
        QTest::newRow("space, no strength check") << 0 << "pass word" << true << ""
                                                  << "#ff0000";
        QTest::newRow("mixed eleven") << 1 << "aB3$eF7*iJ1" << true << "Strength: Strong"
                                      << "#a8f000";
        // Here 5 acts as plain "on", not as a required level. Nine characters from a pool of 94
        // give 59.0 bits, just short of the 60 needed for Strong.
        QTest::newRow("any non-zero switch") << 5 << "aB3$eF7*i" << true << "Strength: Reasonable"
                                             << "#d8d800";
    }
    void passwordValidation()
    {
        QFETCH(int, checkStrength);
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        QFETCH(QString, color);
        const InputValidationResult result = PasswordInputValidator(checkStrength).validate(input);
        QCOMPARE(result.isValid(), valid);
        QCOMPARE(result.input(), input);
        QCOMPARE(result.message(), message);
        QCOMPARE(result.color(), color);
    }

    void strengthLevels_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("level");
        // Punctuation only: a pool of 32, five bits per character, so the
        // level boundaries fall exactly on 30, 45, 60 and 75 bits.
        const QString punctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
        // Guards the arithmetic below: with a set of any other size a character would no longer be
        // worth exactly five bits.
        QCOMPARE(punctuation.size(), 32);
        // Pairs of length and expected level. A boundary belongs to the higher level: 5 characters
        // give 25 bits and level 1, 6 give 30 and level 2, 9 give 45 and level 3, 12 give 60 and
        // level 4, 15 give 75 and level 5.
        const int boundaries[][2] = {{5, 1}, {6, 2}, {8, 2}, {9, 3}, {11, 3}, {12, 4}, {14, 4}, {15, 5}, {32, 5}};
        for (const auto &row : boundaries)
            QTest::addRow("%d punctuation", row[0]) << punctuation.left(row[0]) << row[1];
        QTest::newRow("7 distinct lower (32.9 bits)") << "abcdefg" << 2;
        QTest::newRow("6 distinct lower (28.2 bits)") << "abcdef" << 1;
        // Fifteen equal letters shrink to one, so "ab" remains, with about 9.4 bits.
        QTest::newRow("runs collapse") << "aaaaaaaaaaaaaaab" << 1;
        // No neighbours are equal, so all 16 letters count: 16 x 4.70 = 75.2 bits, just over the
        // top boundary. Repeated patterns are not penalised.
        QTest::newRow("alternation does not collapse") << "abababababababab" << 5;
        QTest::newRow("9 mixed (59.0 bits)") << "aB3$eF7*i" << 3;
        QTest::newRow("11 mixed (72.1 bits)") << "aB3$eF7*iJ1" << 4;
        QTest::newRow("digits 9 (29.9 bits)") << "123456789" << 1;
        QTest::newRow("digits 10 (33.2 bits)") << "1234567890" << 2;
        // Even an empty password gets level 1; level 0 does not come out of this table.
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("outside every set") << QString::fromUtf8("\xC3\xA4\xC3\xB6") << 1;
        QTest::newRow("space only adds nothing") << " a" << 1;
        // 400 characters give far more than 75 bits, and the level stays at 5.
        QTest::newRow("very long") << QStringLiteral("aB3$").repeated(100) << 5;
    }
    void strengthLevels()
    {
        QFETCH(QString, password);
        QFETCH(int, level);
        QCOMPARE(PasswordStrength::fromPassword(password).value(), level);
    }

    void strengthTable_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("0") << 0 << "Unacceptable"
                           << "#ff0000";
        QTest::newRow("1") << 1 << "Very weak"
                           << "#ff8000";
        QTest::newRow("2") << 2 << "Weak"
                           << "#ffb000";
        QTest::newRow("3") << 3 << "Reasonable"
                           << "#d8d800";
        QTest::newRow("4") << 4 << "Strong"
                           << "#a8f000";
        QTest::newRow("5") << 5 << "Very strong"
                           << "#00e000";
    }
    void strengthTable()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, color);
        test_support::LogCapture capture;
        const PasswordStrength strength = PasswordStrength::fromInt(value);
        QCOMPARE(strength.value(), value);
        QCOMPARE(strength.displayText(), text);
        QCOMPARE(strength.color(), color);
        QCOMPARE(capture.records().size(), 0);
    }

    // A number outside 0 to 5 falls back to Unacceptable in fromInt, with a critical record for
    // each bad call.
    void strengthOutsideTable()
    {
        test_support::LogCapture capture;
        QCOMPARE(PasswordStrength::fromInt(6), PasswordStrength(PasswordStrength::Unacceptable));
        QCOMPARE(PasswordStrength::fromInt(-1), PasswordStrength(PasswordStrength::Unacceptable));
        QCOMPARE(capture.messages(),
                 (QStringList {QStringLiteral("Unexpected value: 6"), QStringLiteral("Unexpected value: -1")}));
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        // The records of the fromInt calls are dropped so that the count below covers the
        // accessors alone.
        capture.clear();

        // The cast goes round fromInt and its fallback, so the accessors themselves have to cope
        // with an unknown value: the texts become the number and the colour is empty.
        const PasswordStrength bad {PasswordStrength::Value(9)};
        QCOMPARE(bad.name(), QStringLiteral("9"));
        QCOMPARE(bad.displayText(), QStringLiteral("9"));
        QCOMPARE(bad.color(), QString());
        // The three accessor calls above leave two records with this text between them.
        QCOMPARE(capture.matching(QStringLiteral("Unexpected m_value: 9")).size(), 2);
    }

    void localizedTexts()
    {
        // The expectations below hold just for English, so the language is checked first.
        QCOMPARE(currentLanguage(), EnglishLanguage);
        QCOMPARE(localizedText({{1, QStringLiteral("English")}, {2, QStringLiteral("Other")}}),
                 QStringLiteral("English"));
        // An empty text for the current language is returned as it is, with no fallback to the
        // other entry.
        QCOMPARE(localizedText({{1, QString()}, {2, QStringLiteral("Other")}}), QString());
        QCOMPARE(localizedText({}), QString());
    }
};

TOLVAR_TEST_CLASS(InputValidatorsTest)
#include "tst_input_validators.moc"
