/*
 * Checks the reactions to one message: how setting one regroups them, and how the groups are
 * written and read. Reactions are grouped by text, sorted by time within a group, with larger
 * groups first, and a user has at most one. Setting a reaction keeps these rules, whereas reading
 * bytes sorts by time and drops null reactions but leaves the groups as stored until the next
 * change. describe() turns a state into a short string, so the tests can state whole states in one
 * line. Damaged bytes give an empty result and a single critical log line.
 */
#include "persistent_data_entities/text_message_user_reactions.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QDateTime>
#include <QTest>

#include <limits>

namespace {

// Two different reaction texts, called A and B in the expected strings. The first lies outside the
// basic plane and takes two UTF-16 units, so texts longer than one QChar are covered as well.
const QString A = QStringLiteral("\U0001F44D");
const QString B = QStringLiteral("\u2764");

// "A:5@100,6@200|B:7@300" with A and B standing for the two reaction texts.
QString describe(const TextMessageUserReactions &reactions)
{
    // Groups are joined with a bar and reactions with a comma, both in the stored order, so a
    // wrong order shows up as a wrong string.
    QStringList groups;
    for (const TextMessageUserReactions::Group &group : reactions.groups()) {
        QStringList items;
        for (const TextMessageUserReaction &r : group)
            items.append(QStringLiteral("%1@%2").arg(r.userId()).arg(r.createdUtcMillis()));
        // The text belongs to the reactions and not to the group, so an empty group has none and
        // is printed as a bare colon.
        QString text = group.isEmpty() ? QString() : group.first().reactionUnicodeText();
        if (text == A)
            text = QStringLiteral("A");
        else if (text == B)
            text = QStringLiteral("B");
        groups.append(text + QLatin1Char(':') + items.join(QLatin1Char(',')));
    }
    return groups.join(QLatin1Char('|'));
}

// One call of setUserReaction() and the state expected after it, in the notation of describe().
struct Step {
    qint64 userId;
    QString text;
    qint64 time;
    QString expected;
};

} // namespace

class TextMessageReactionsTest : public QObject {
    Q_OBJECT

private slots:
    // The scenario of one message, step by step; every state also survives
    // its byte form.
    void scenario()
    {
        // The steps build on each other, so a row is only valid after those above it. Setting a
        // reaction first takes away the one the user already has; a new one is added only if its
        // text is not empty and differs from the old one.
        const QList<Step> steps {
            {5, A, 100, QStringLiteral("A:5@100")},
            {6, A, 200, QStringLiteral("A:5@100,6@200")},
            {7, B, 300, QStringLiteral("A:5@100,6@200|B:7@300")},
            {7, A, 400, QStringLiteral("A:5@100,6@200,7@400")}, // the emptied B group goes
            {6, A, 500, QStringLiteral("A:5@100,7@400")}, // the same text again: toggle off
            {5, QString(), 600, QStringLiteral("A:7@400")}, // the empty text removes
            {9, QString(), 700, QStringLiteral("A:7@400")}, // no reaction: nothing changes
            {9, QStringLiteral(""), 700, QStringLiteral("A:7@400")}, // empty, not null, text likewise
            {-1, A, 800, QStringLiteral("A:7@400")}, // no valid user
            {1, B, 900, QStringLiteral("A:7@400|B:1@900")},
            {2, B, 1000, QStringLiteral("B:1@900,2@1000|A:7@400")}, // B overtakes A
            {7, B, 1100, QStringLiteral("B:1@900,2@1000,7@1100")},
        };
        // One object lives through all the steps and is never reset.
        TextMessageUserReactions reactions;
        for (const Step &step : steps) {
            reactions.setUserReaction(step.userId, step.text, step.time);
            QCOMPARE(describe(reactions), step.expected);
            // The comparison after a trip through the bytes also shows that a state left by
            // setUserReaction() needs no repair when it is read.
            QCOMPARE(TextMessageUserReactions::fromByteArray(reactions.toByteArray()), reactions);
        }
    }

    void insertKeepsTimeOrder()
    {
        // A reaction set with an earlier clock than those already there goes
        // before them.
        TextMessageUserReactions reactions;
        // The times arrive as 500, 300, 400 and end up as 300, 400, 500, so the place in a group
        // follows the time and not the order of the calls.
        reactions.setUserReaction(1, A, 500);
        reactions.setUserReaction(2, A, 300);
        reactions.setUserReaction(3, A, 400);
        QCOMPARE(describe(reactions), QStringLiteral("A:2@300,3@400,1@500"));
    }

    void currentTimeIsUsed()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        TextMessageUserReactions reactions;
        // Without the third argument the current time is used, so the stored time has to lie
        // between the two clock readings around the call.
        reactions.setUserReaction(3, A);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const qint64 time = reactions.groups().at(0).at(0).createdUtcMillis();
        QVERIFY(time >= before && time <= after);
    }

    void byteForm()
    {
        // No reactions are written as no bytes at all, not as a list with the count 0.
        QVERIFY(TextMessageUserReactions().toByteArray().isEmpty());

        TextMessageUserReactions reactions;
        reactions.setUserReaction(5, A, 100);
        // The layout is the group count, then for each group its text, its number of reactions,
        // and a user id and a time for each reaction. The counts are Int32 and the ids and times
        // Int64; reading insists on these types.
        ArgList expected;
        expected.appendInt32(1);
        expected.appendString(A);
        expected.appendInt32(1);
        expected.appendInt64(5);
        expected.appendInt64(100);
        QCOMPARE(reactions.toByteArray(), expected.toByteArray());
    }

    void readingDropsNullReactionsAndSortsByTime()
    {
        ArgList args;
        // The counts here include the invalid reactions, so those have to be read in full before
        // they are dropped, or the elements after them would be taken for something else.
        args.appendInt32(2);
        args.appendString(A);
        args.appendInt32(1);
        // The only reaction of the first group has no valid user, so the group ends up empty but
        // is kept.
        args.appendInt64(-1);
        args.appendInt64(100);
        args.appendString(B);
        args.appendInt32(3);
        // Of the three reactions in this group, user -2 is dropped, and 4@300 and 5@200 change
        // places because of their times.
        args.appendInt64(4);
        args.appendInt64(300);
        args.appendInt64(-2);
        args.appendInt64(50);
        args.appendInt64(5);
        args.appendInt64(200);
        args.appendInt32(99); // extra elements after the last group are ignored

        test_support::LogCapture capture;
        const TextMessageUserReactions reactions = TextMessageUserReactions::fromByteArray(args.toByteArray());
        QVERIFY(capture.records().isEmpty());
        // Stored order kept, not normalised: the empty group stays first.
        QCOMPARE(describe(reactions), QStringLiteral(":|B:5@200,4@300"));

        // Writing uses what was kept: the empty group has lost its text and has the count 0, and
        // the second group counts 2 instead of 3. So the new bytes differ from those that were
        // read.
        ArgList written;
        written.appendInt32(2);
        written.appendString(QString());
        written.appendInt32(0);
        written.appendString(B);
        written.appendInt32(2);
        written.appendInt64(5);
        written.appendInt64(200);
        written.appendInt64(4);
        written.appendInt64(300);
        QCOMPARE(reactions.toByteArray(), written.toByteArray());

        // The next change restores the invariants.
        TextMessageUserReactions changed = reactions;
        // Setting a reaction removes the empty group and adds 8@400 at the end of the other one.
        changed.setUserReaction(8, B, 400);
        QCOMPARE(describe(changed), QStringLiteral("B:5@200,4@300,8@400"));
    }

    void damagedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logLine");

        // The elements have the indexes 0 to 5: group count, text, count 2, user 5, time 100 and
        // user 6. The time of the second reaction would be at index 6.
        ArgList lastMissing;
        lastMissing.appendInt32(1);
        lastMissing.appendString(A);
        lastMissing.appendInt32(2);
        lastMissing.appendInt64(5);
        lastMissing.appendInt64(100);
        lastMissing.appendInt64(6);
        QTest::newRow("last Int64 missing")
            << lastMissing.toByteArray() << QStringLiteral("Cannot read qint64 by index 6");

        ArgList hugeGroupCount;
        // The first group is complete with no reactions, so the reader goes on to a second one and
        // finds no text at index 3. It has to stop there and not go on for the announced number of
        // groups.
        hugeGroupCount.appendInt32(std::numeric_limits<qint32>::max());
        hugeGroupCount.appendString(A);
        hugeGroupCount.appendInt32(0);
        QTest::newRow("group count 2^31-1")
            << hugeGroupCount.toByteArray() << QStringLiteral("Cannot read QString by index 3");

        ArgList hugeReactionCount;
        hugeReactionCount.appendInt32(1);
        hugeReactionCount.appendString(A);
        // One reaction can be read from indexes 3 and 4; the next user id would be at index 5. The
        // count alone must not decide how long the loop runs.
        hugeReactionCount.appendInt32(std::numeric_limits<qint32>::max());
        hugeReactionCount.appendInt64(5);
        hugeReactionCount.appendInt64(100);
        QTest::newRow("reaction count 2^31-1")
            << hugeReactionCount.toByteArray() << QStringLiteral("Cannot read qint64 by index 5");

        ArgList wrongType;
        // The number fits, but the element is an Int64 where an Int32 is required, and no
        // conversion takes place.
        wrongType.appendInt64(1);
        QTest::newRow("group count of another type")
            << wrongType.toByteArray() << QStringLiteral("Cannot read qint32 by index 0");
        QTest::newRow("not an ArgList") << QByteArray("\x06\x01", 2)
                                        << QStringLiteral("Cannot create ArgList from QByteArray");
    }
    void damagedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logLine);
        test_support::LogCapture capture;
        const TextMessageUserReactions reactions = TextMessageUserReactions::fromByteArray(bytes);
        // Nothing read before the damage is kept, not even the complete first reaction of the rows
        // that have one.
        QVERIFY(reactions.groups().isEmpty());
        // Exactly one line is expected, so reading ends at the first failure and does not log the
        // ones that would follow.
        QCOMPARE(capture.messages(), QStringList {logLine});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void equality()
    {
        // A reaction without a text or without a valid user is null, and null reactions are equal
        // whatever else they hold, here even with different texts and times.
        QVERIFY(TextMessageUserReaction() == TextMessageUserReaction(QString(), 5, 100));
        QVERIFY(TextMessageUserReaction(A, -1, 1) == TextMessageUserReaction(B, -7, 2));
        QVERIFY(TextMessageUserReaction(A, 1, 1) != TextMessageUserReaction(A, 1, 2));
        QVERIFY(TextMessageUserReaction(A, 1, 1) != TextMessageUserReaction());

        TextMessageUserReactions a;
        a.setUserReaction(1, A, 10);
        TextMessageUserReactions b;
        b.setUserReaction(1, A, 10);
        QVERIFY(a == b);
        b.setUserReaction(2, A, 20);
        QVERIFY(a != b);
        // Empty bytes are a regular form of the empty state, matching what byteForm() expects to
        // be written.
        QVERIFY(TextMessageUserReactions() == TextMessageUserReactions::fromByteArray(QByteArray()));
    }
};

TOLVAR_TEST_CLASS(TextMessageReactionsTest)
#include "tst_text_message_reactions.moc"
