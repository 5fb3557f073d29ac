/*
 * Two small subclasses drive the PermissionWatcher base class: one answers with whatever
 * Permission a test keeps in a local variable, the other leaves determinePermission to the base.
 * The tests change that variable, apply an engine event and count the changed signals, or call the
 * base class's role helpers and check their log lines. Further tests pin the text and equality of
 * Permission, on which the comparison of old and new answers rests.
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/permission.h"
#include "permission_watchers/permission_watcher.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(Permission)

using namespace permission_test;

namespace {

// A rule whose answer the test sets; on each event it asks for it anew.
class ScriptedWatcher : public PermissionWatcher {
public:
    // Keeps the pointer, not a copy, so the answer must outlive the watcher and its clones, and a
    // later change of it is seen at the next event.
    ScriptedWatcher(const Permission *answer, qint64 userId, Engine *engine, QObject *parent = nullptr)
        : PermissionWatcher(userId, engine, parent)
        , m_answer(answer)
    {
        // Has to run here: during the base constructor a virtual call would not reach this class's
        // determinePermission, and m_answer would not be set yet.
        updatePermission();
    }
    // The clone reads the same answer variable as the original.
    PermissionWatcher *clone(QObject *parent) const override
    {
        return new ScriptedWatcher(m_answer, userId(), engine(), parent);
    }
    bool moderates(qint64 roomId) const { return isRoomModerator(roomId); }
    bool requesterIsActiveAdmin() const { return isRequesterActiveAdmin(); }

protected:
    Permission determinePermission() const override { return *m_answer; }

private:
    const Permission *m_answer;
};

// A rule that forgot to say what it decides.
class ForgetfulWatcher : public PermissionWatcher {
public:
    // With no override in this class, updatePermission ends in the base version of
    // determinePermission.
    ForgetfulWatcher(qint64 userId, Engine *engine)
        : PermissionWatcher(userId, engine, nullptr)
    {
        updatePermission();
    }
    PermissionWatcher *clone(QObject *parent) const override
    {
        Q_UNUSED(parent)
        return nullptr;
    }
};

} // namespace

class PermissionWatcherTest : public PermissionSuite {
    Q_OBJECT

private slots:
    void toString_data()
    {
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<QString>("text");
        QTest::newRow("refusal without reason") << Permission::denied() << "Permission denied.";
        QTest::newRow("grant") << Permission::granted() << "Permission granted.";
        QTest::newRow("reason") << Permission::denied("Admin rights required")
                                << "Permission denied: Admin rights required.";
        // A closing point is added unless the reason already ends in one; other punctuation, as in
        // the next row, does not prevent it.
        QTest::newRow("reason ending in a point")
            << Permission::denied("UserStatus must be active.") << "Permission denied: UserStatus must be active.";
        QTest::newRow("reason ending in a comma") << Permission::denied("one, two,") << "Permission denied: one, two,.";
        // A grant drops its reason from the text.
        QTest::newRow("grant with a reason") << Permission(true, "ignored") << "Permission granted.";
        QTest::newRow("default") << Permission() << "Permission denied.";
    }
    void toString()
    {
        QFETCH(Permission, permission);
        QFETCH(QString, text);
        QCOMPARE(permission.toString(), text);
    }

    // Equality covers both the grant and the reason, case included. A default Permission equals a
    // denial without reason, so an unset answer refuses.
    void equality()
    {
        QVERIFY(Permission::denied("a") != Permission::denied("b"));
        QVERIFY(Permission::denied("a") != Permission::denied("A"));
        QVERIFY(Permission::denied("a") != Permission(true, "a"));
        QVERIFY(Permission() == Permission::denied());
        QVERIFY(Permission::granted() == Permission(true, QString()));
    }

    // Kept alive, a watcher announces each real change once, a new reason
    // alone included, and stays silent on an equal answer.
    void changedOncePerRealChange()
    {
        Permission answer = Permission::denied("first");
        ScriptedWatcher watcher(&answer, Member, m_fixture.engine());
        // The first answer is fetched in the constructor, before the spy exists, so it is not
        // counted.
        QCOMPARE(watcher.permission().toString(), QStringLiteral("Permission denied: first."));
        QSignalSpy spy(&watcher, &PermissionWatcher::changed);

        // Joining again still counts as an event, which lets the lambda be called repeatedly.
        const auto event = [this] { m_fixture.apply({joins(Outsider, PublicRoom)}); };
        event();
        QCOMPARE(spy.count(), 0);
        // Changing the variable alone does nothing; the watcher notices at the next event.
        answer = Permission::denied("second");
        event();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(watcher.permission().denialReason(), QStringLiteral("second"));
        event();
        QCOMPARE(spy.count(), 1);
        answer = Permission::granted();
        // A settings change also triggers a new decision. That it denies everything is irrelevant,
        // as the scripted answer ignores the engine.
        m_fixture.apply({basicPublic(roomLayer({}, PermissionState::Denied))});
        QCOMPARE(spy.count(), 2);
        QVERIFY(watcher.permission().isGranted());
        answer = Permission::denied();
        m_fixture.apply({leaves(Outsider, PublicRoom)});
        QCOMPARE(spy.count(), 3);
        QCOMPARE(watcher.permission().toString(), QStringLiteral("Permission denied."));
    }

    // An active admin who is a member is still no moderator. Without a membership to look up the
    // answer is false and one critical line is logged.
    void isRoomModerator_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<bool>("moderator");
        QTest::addColumn<int>("criticalLines");
        QTest::newRow("moderator") << Moderator << PublicRoom << true << 0;
        QTest::newRow("member") << Member << PublicRoom << false << 0;
        QTest::newRow("active admin, member") << ActiveAdmin << PublicRoom << false << 0;
        QTest::newRow("outsider") << Outsider << PublicRoom << false << 1;
        QTest::newRow("missing room") << Moderator << MissingRoom << false << 1;
    }
    void isRoomModerator()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, roomId);
        QFETCH(bool, moderator);
        QFETCH(int, criticalLines);
        const Permission answer;
        ScriptedWatcher watcher(&answer, requester, m_fixture.engine());
        // Capturing starts after construction, so just the lines of the query below are counted.
        test_support::LogCapture log;
        QCOMPARE(watcher.moderates(roomId), moderator);
        QCOMPARE(log.records().size(), criticalLines);
        // With the total checked above, this proves that no line with another text was logged.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, userToRoomRelationNotFoundText(requester, roomId)),
                 criticalLines);
    }

    // Admin rights need an active account; an unknown user gets false.
    void isRequesterActiveAdmin_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("activeAdmin");
        QTest::newRow("active admin") << ActiveAdmin << true;
        QTest::newRow("suspended admin") << SuspendedAdmin << false;
        QTest::newRow("plain user") << Member << false;
        QTest::newRow("missing user") << MissingUser << false;
    }
    void isRequesterActiveAdmin()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, activeAdmin);
        const Permission answer;
        ScriptedWatcher watcher(&answer, requester, m_fixture.engine());
        QCOMPARE(watcher.requesterIsActiveAdmin(), activeAdmin);
    }

    void baseRuleRefusesAndComplains()
    {
        // Must precede the watcher, as the complaint is logged during its construction.
        test_support::LogCapture log;
        ForgetfulWatcher watcher(Member, m_fixture.engine());
        QCOMPARE(watcher.permission().toString(), QStringLiteral("Permission denied."));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Implement me in subclass")), 1);
        // The subclass has no Q_OBJECT, so its meta-object is that of the base class.
        QCOMPARE(QString(watcher.metaObject()->className()), QStringLiteral("PermissionWatcher"));
    }
};

TOLVAR_TEST_CLASS(PermissionWatcherTest)

#include "tst_permission_watcher.moc"
