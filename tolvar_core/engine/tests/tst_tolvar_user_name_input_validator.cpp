/*
 * Checks the user name validator against a fake engine whose user lookup answers from a list in
 * memory and notes each name it is asked for. The test puts the user john in the list, validates
 * an input, and compares the result as well as the noted names. The names show whether the
 * validator went to the engine at all, and in which letter case.
 */
#include "engine/engine.h"
#include "engine/tolvar_user_name_input_validator.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/user_list.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

class FakeUserEngine : public UserEngine {
public:
    using UserEngine::UserEngine;

    // The name is noted before the search, so names that are not found are kept too. It is stored
    // as received, which lets the test see that "John" was asked for as "john".
    User findUserByUserName(const QString &userName) override
    {
        askedNames << userName;
        return users.findByUserName(userName);
    }

    // The validator asks by name only.
    qint64 nextUserId() override { return 0; }
    void createUser(const User &) override {}
    void updateUser(const User &) override {}
    void deleteUser(qint64) override {}
    UserList selectAllUsers() override { return users; }
    User findUserByUserId(qint64) override { return User(); }
    User findUserByEmailAddress(const QString &) override { return User(); }
    UserList selectUsersByUserIds(const QVector<qint64> &) override { return UserList(); }
    UserList selectUsersByRoomId(qint64) override { return UserList(); }
    FlatSet<qint64> userIdsByRoomId(qint64) override { return FlatSet<qint64>(); }

    // Public so that a test can set the answers here and read the questions from askedNames.
    UserList users;
    QStringList askedNames;
};

class FakeEngine : public Engine {
public:
    FakeEngine()
        : m_userEngine(new FakeUserEngine(this))
    {
    }

    UserEngine *userEngine() override { return m_userEngine; }
    // The validator needs only the user engine.
    UserPictureEngine *userPictureEngine() override { return nullptr; }
    // A validator that began to use one of these engines would get a null pointer here, so the
    // fake must then be extended.
    RoomEngine *roomEngine() override { return nullptr; }
    UserToRoomRelationEngine *userToRoomRelationEngine() override { return nullptr; }
    TextMessageEngine *textMessageEngine() override { return nullptr; }
    AttachmentEngine *attachmentEngine() override { return nullptr; }
    AttachmentUploadTaskEngine *attachmentUploadTaskEngine() override { return nullptr; }
    AttachmentDownloadTaskEngine *attachmentDownloadTaskEngine() override { return nullptr; }
    LocalDataItemEngine *localDataItemEngine() override { return nullptr; }
    const QString &databaseFilePathName() override { return m_databaseFilePathName; }
    ServerPropertyEngine *serverPropertyEngine() override { return nullptr; }
    // Gives the fake's own type, since userEngine() returns the interface, which does not show the
    // list and the noted names.
    FakeUserEngine *fakeUserEngine() { return m_userEngine; }

private:
    FakeUserEngine *m_userEngine;
    QString m_databaseFilePathName;
};

} // namespace

class TolvarUserNameInputValidatorTest : public QObject {
    Q_OBJECT

private slots:
    void validate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("resultInput");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("askedNames");
        QTest::newRow("taken") << "john" << false << "john"
                               << "The \"john\" username is already taken" << QStringList {"john"};
        // The lookup is in lower case, but the returned input and the message keep the letters as
        // typed.
        QTest::newRow("taken in another letter case")
            << "John" << false << "John"
            << "The \"John\" username is already taken" << QStringList {"john"};
        // An accepted name comes back in lower case, unlike a taken one.
        QTest::newRow("free") << "Mary.Ann" << true << "mary.ann"
                              << "" << QStringList {"mary.ann"};
        // The space is removed from the returned input, yet the result is still invalid and the
        // cleaned name is not looked up.
        QTest::newRow("bad character never reaches the engine")
            << "john doe" << false << "johndoe"
            << "Use ASCII printable characters only" << QStringList {};
        QTest::newRow("too short never reaches the engine") << "" << false << ""
                                                            << "Must be min 1 character(s) long" << QStringList {};
    }
    void validate()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, resultInput);
        QFETCH(QString, message);
        QFETCH(QStringList, askedNames);

        // A new engine for each row, so names noted in one row cannot show up in the next.
        FakeEngine engine;
        engine.fakeUserEngine()->users =
            UserList({User(7, QStringLiteral("john"), QString(), UserStatus::Active, false, {}, 0, 0)});
        const TolvarUserNameInputValidator validator(&engine);
        const InputValidationResult result = validator.validate(input);
        QCOMPARE(result.isValid(), valid);
        QCOMPARE(result.input(), resultInput);
        QCOMPARE(result.message(), message);
        // The colour is the same for valid and invalid results, so it does not tell them apart.
        QCOMPARE(result.color(), QStringLiteral("#ff0000"));
        QCOMPARE(engine.fakeUserEngine()->askedNames, askedNames);
    }

    void hintIsTheUserNameHint()
    {
        FakeEngine engine;
        // The hint must match that of the plain user name validator, so a change there has to show
        // here as well.
        QCOMPARE(TolvarUserNameInputValidator(&engine).hintText(), UserNameInputValidator().hintText());
    }
};

TOLVAR_TEST_CLASS(TolvarUserNameInputValidatorTest)
#include "tst_tolvar_user_name_input_validator.moc"
