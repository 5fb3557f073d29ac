/*
 * Checks how a message compares, prints, records a modification and sorts within a list. Two
 * builders in the unnamed namespace supply messages with fixed field values, and the test slots
 * change one aspect at a time and compare the result with such a base. Inequality reacts to
 * content such as reactions or markup, while the key comparison reacts to ids and not to content,
 * so inequality() runs both on the same pairs. The slots share no state, so their order does not
 * matter.
 */
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

#include <limits>

namespace {

// User 2, room 10, creation time 1000 and modification time 2000 are fixed here, and text() and
// markModifiedBy() expect exactly these numbers. The read timestamps of users 3 and 5 give
// markModifiedBy() something to drop.
TextMessage message(qint64 id, qint64 parentId = 0, const QString &text = QStringLiteral("hello"))
{
    TextMessageProperties properties;
    properties.setTextMessageReadTimestamps({{3, 30}, {5, 50}});
    return TextMessage(id, 2, 10, parentId, TextMessageType::Regular, TextMarkupType::TextMarkdown, text, properties,
                       1000, 2000);
}

// Starts from message(), so two meetings differ only in id and start. The duration is set through
// the reference that properties() returns, which changes the message itself and not a copy.
TextMessage meeting(qint64 id, qint64 start)
{
    TextMessage result = message(id);
    result.setTextMessageType(TextMessageType::Meeting);
    result.properties().setDateTimeDuration(DateTimeDuration(start, 60000));
    return result;
}

} // namespace

// Q_OBJECT stands in a .cpp here, so the moc output has to be included at the end of the file,
// after the class is complete.
class TextMessageTest : public QObject {
    Q_OBJECT

private slots:
    void defaultMessage()
    {
        const TextMessage m;
        QVERIFY(m.isNull());
        QCOMPARE(m.textMessageId(), 0);
        QCOMPARE(m.userId(), 0);
        QCOMPARE(m.roomId(), 0);
        QCOMPARE(m.parentTextMessageId(), 0);
        // Wrapping the enumerator gives QCOMPARE two operands of the same class type.
        QCOMPARE(m.textMessageType(), TextMessageType(TextMessageType::Regular));
        QCOMPARE(m.textMarkupType(), TextMarkupType(TextMarkupType::TextPlain));
        QVERIFY(m.text().isEmpty());
        QCOMPARE(m.properties(), TextMessageProperties());
        QCOMPARE(m.createdUtcMillis(), 0);
        QCOMPARE(m.lastModifiedUtcMillis(), 0);
        QVERIFY(!m.isInDiscussion());
        QCOMPARE(m.toString(), QStringLiteral("TextMessage[Null]"));
    }

    // Qt Test runs this slot first and then discussionTest() once for each row. The rows fix the
    // border: only a parent id above 0 means a discussion, so 0 and -1 do not count, nor does the
    // smallest qint64.
    void discussionTest_data()
    {
        QTest::addColumn<qint64>("parentId");
        QTest::addColumn<bool>("inDiscussion");
        QTest::newRow("0") << qint64(0) << false;
        QTest::newRow("-1") << qint64(-1) << false;
        QTest::newRow("min") << std::numeric_limits<qint64>::min() << false;
        QTest::newRow("1") << qint64(1) << true;
        QTest::newRow("max") << std::numeric_limits<qint64>::max() << true;
    }
    void discussionTest()
    {
        QFETCH(qint64, parentId);
        QFETCH(bool, inDiscussion);
        QCOMPARE(message(100, parentId).isInDiscussion(), inDiscussion);
        // The static check by parent id must agree with the member function on the same value.
        QCOMPARE(TextMessage::isInDiscussionByParentId(parentId), inDiscussion);
    }

    void inequality()
    {
        // QVERIFY with != exercises that operator itself, whereas QCOMPARE would go through ==.
        QVERIFY(!(TextMessage() != TextMessage()));
        const TextMessage base = message(100);
        QVERIFY(!(base != message(100)));

        TextMessage reaction = base;
        reaction.properties().userReactions().setUserReaction(4, QStringLiteral("+1"), 1);
        TextMessage readBy = base;
        readBy.properties().textMessageReadTimestamps().insert(9, 1);
        TextMessage assignee = base;
        assignee.properties().setIssueAssignees({4});
        TextMessage markup = base;
        markup.setTextMarkupType(TextMarkupType::TextPlain);
        TextMessage modified = base;
        modified.setLastModifiedUtcMillis(2001);
        // The five copies differ from the base in one respect each, which shows that inequality
        // looks into nested properties too. None of these changes touches the keys.
        for (const TextMessage &other : {reaction, readBy, assignee, markup, modified}) {
            QVERIFY(base != other);
            QVERIFY(base.hasSameKeys(other));
        }
        // Null flag alone: the same fields as a default message, but not null.
        const TextMessage notNull(0, 0, 0, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QString(),
                                  TextMessageProperties(), 0, 0);
        QVERIFY(notNull != TextMessage());
    }

    void sameKeys()
    {
        // Text, type and modification time may differ and the keys still match; another parent id
        // (8 instead of 7) or another message id (101 instead of 100) breaks the match.
        const TextMessage base = message(100, 7);
        TextMessage other = message(100, 7, QStringLiteral("other text"));
        other.setTextMessageType(TextMessageType::Issue);
        other.setLastModifiedUtcMillis(99);
        QVERIFY(base.hasSameKeys(other));
        QVERIFY(!base.hasSameKeys(message(100, 8)));
        QVERIFY(!base.hasSameKeys(message(101, 7)));
    }

    void markModifiedBy()
    {
        TextMessage m = message(100);
        // The clock is read before and after the call, because the exact stamp is not known in
        // advance and can only be bounded.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        m.markModifiedBy(7);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(m.lastModifiedUtcMillis() >= before && m.lastModifiedUtcMillis() <= after);
        // The earlier entries for users 3 and 5 are gone: after a change only the user who made it
        // counts as having read the message, at the very time stored as the modification time.
        QCOMPARE(m.properties().textMessageReadTimestamps(),
                 TextMessageReadTimestamps({{7, m.lastModifiedUtcMillis()}}));
        QCOMPARE(m.createdUtcMillis(), 1000);
    }

    void text()
    {
        // The comma and the bracket in the text show that toString() inserts it without quoting or
        // escaping, so the output is not meant to be split back into fields.
        const TextMessage m = message(100, 7, QStringLiteral("a, b]"));
        QCOMPARE(m.toString(), QStringLiteral("TextMessage[m_textMessageId=100, m_userId=2, m_roomId=10, "
                                              "m_parentTextMessageId=7, m_textMessageType.name()=Regular, "
                                              "m_textMarkupType.name()=TextMarkdown, m_text=a, b], m_properties=")
                                   + m.properties().toString()
                                   + QStringLiteral(", m_createdUtcMillis=1000, m_lastModifiedUtcMillis=2000]"));
    }

    void listIdsAndText()
    {
        QVERIFY(TextMessageList().textMessageIds().isEmpty());
        QCOMPARE(TextMessageList().toString(), QStringLiteral("TextMessageList[]"));
        TextMessageList list(message(5));
        QCOMPARE(list.size(), 1);
        list.append(message(3));
        list.append(message(5));
        // Ids come in list order with duplicates kept. The outer parentheses are needed because
        // the preprocessor would otherwise split the macro arguments at the commas inside the
        // braces.
        QCOMPARE(list.textMessageIds(), (QVector<qint64> {5, 3, 5}));

        const TextMessageList two {QList<TextMessage> {message(1, 0, QStringLiteral("x")), message(2)}};
        QCOMPARE(two.toString(), QStringLiteral("TextMessageList[") + two.at(0).toString() + QStringLiteral(", ")
                                     + two.at(1).toString() + QLatin1Char(']'));
    }

    void sortByMeetingStart()
    {
        TextMessageList list;
        list.append(meeting(1, 300));
        list.append(meeting(2, 100));
        list.append(message(3)); // no meeting time: start 0
        list.append(meeting(4, 200));
        list.append(meeting(5, -50));
        // This copy is taken before sort(), so the last check can tell whether sorting one list
        // reaches into another that was copied from it.
        const TextMessageList shared = list;
        list.sort();
        // The starts -50, 0, 100, 200 and 300 belong to ids 5, 3, 2, 4 and 1. A message without a
        // meeting time therefore sorts after a negative start and before the positive ones.
        QCOMPARE(list.textMessageIds(), (QVector<qint64> {5, 3, 2, 4, 1}));
        QCOMPARE(shared.textMessageIds(), (QVector<qint64> {1, 2, 3, 4, 5})); // the other holder keeps its order
    }
};

TOLVAR_TEST_CLASS(TextMessageTest)
#include "tst_text_message.moc"
