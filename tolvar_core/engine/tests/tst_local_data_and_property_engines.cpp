/*
 * Checks two engines that keep their data as typed rows: one packs read message ids into items of
 * up to 100, the other stores server options, one property for a type. The tests act through an
 * engine and then look at the stored values, the recorded events and, where writes matter, the
 * traced SQL, so a needless write or a missing event shows. Option getters fall back to defaults
 * without writing, but the server id is made and stored when it is first asked for. Both suites
 * run again over the storage cache.
 */
#include "engine/local_data_item_engine.h"
#include "engine/server_property_engine.h"
#include "engine_testing/engine_test_util.h"
#include "storage/server_property_dao.h"
#include "test_support/test_registry.h"

#include <QTest>

class LocalDataItemEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    // Takes the storage factory as a parameter so that the cached variant registered at the end
    // can reuse the tests.
    explicit LocalDataItemEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    LocalDataItemEngine *items() { return m_fixture.engine()->localDataItemEngine(); }
    // Reads back through the engine under test. The tests count on items coming in the order they
    // were created, which readTimestampItems checks by their ids.
    LocalDataItemList stored()
    {
        return items()->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    }

private slots:
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    // 100 ids an item, in input order; each event comes right after its insert.
    void readTimestampItems()
    {
        // The ids run down from 999 to 750, so the input order is the opposite of the key order of
        // the map inside an item. That lets the checks below tell how the list was cut.
        QVector<qint64> ids;
        for (qint64 id = 1; id <= 250; ++id)
            ids << 1000 - id;
        QList<int> storedAtEvent;
        // The lambda runs inside the engine's emit, so it counts the rows as they are at that very
        // moment.
        connect(m_fixture.engine(), &Engine::engineEvent, this,
                [&](const EngineEvent &) { storedAtEvent << stored().size(); });
        items()->createTextMessagesReadTimestampsItems(ids, 777);

        // Storing all three items first and announcing them afterwards would give 3, 3, 3 here.
        QCOMPARE(storedAtEvent, (QList<int> {1, 2, 3}));
        // From here on this local list hides the items() helper.
        const LocalDataItemList items = stored();
        QCOMPARE(items.size(), 3);
        const QList<int> sizes {100, 100, 50};
        for (int i = 0; i < 3; ++i) {
            const LocalDataItem &item = items.at(i);
            QCOMPARE(item.localDataItemId(), items.first().localDataItemId() + i);
            QCOMPARE(item.dataType(), LocalDataItemDataType(LocalDataItemDataType::TextMessagesReadTimestamps));
            const QMap<qint64, qint64> readTimestamps = item.dataAsTextMessagesReadTimestamps();
            QCOMPARE(readTimestamps.size(), sizes.at(i));
            // The map sorts its keys upwards, so the smallest key is the last id of the slice.
            // Item 0 holds 999 down to 900, with first key ids.at(99) = 900; item 2 holds 799 down
            // to 750, with first key ids.at(249) = 750 and last key ids.at(200) = 799.
            QCOMPARE(readTimestamps.firstKey(), ids.at(100 * i + sizes.at(i) - 1));
            QCOMPARE(readTimestamps.lastKey(), ids.at(100 * i));
            QCOMPARE(readTimestamps.values(), QList<qint64>::fromVector(QVector<qint64>(sizes.at(i), 777)));
            // The event at position i must carry item i, so events keep the order of the inserts.
            QCOMPARE(m_fixture.recorder().texts().at(i),
                     "LocalDataItemCreatedEngineEvent[m_localDataItem=" + item.toString() + "]");
        }
    }

    void emptyAndRepeatedIds()
    {
        engine_test::ScopedStatementTrace trace(m_fixture.connection());
        // An empty list makes no item at all, not a row without ids.
        items()->createTextMessagesReadTimestampsItems({}, 777);
        QCOMPARE(trace.writes(), QStringList());
        QCOMPARE(m_fixture.recorder().count(), 0);

        // The repeated 7 folds into one entry because an item's data is a map keyed by id: three
        // ids in, two entries out.
        items()->createTextMessagesReadTimestampsItems({7, 8, 7}, 777);
        QCOMPARE(stored().size(), 1);
        QCOMPARE(stored().first().dataAsTextMessagesReadTimestamps(), (QMap<qint64, qint64> {{7, 777}, {8, 777}}));
    }

    void deleteTwice()
    {
        items()->createTextMessagesReadTimestampsItems({7}, 777);
        // Kept before the deletion, since the expected event text needs the item after its row is
        // gone.
        const LocalDataItem item = stored().first();
        m_fixture.recorder().clear();
        test_support::LogCapture log;
        items()->deleteLocalDataItemByLocalDataItemId(item.localDataItemId());
        // Deleting an id that no longer exists is not an error: it adds neither an event nor a log
        // line.
        items()->deleteLocalDataItemByLocalDataItemId(item.localDataItemId());
        QCOMPARE(m_fixture.recorder().texts(),
                 QStringList {"LocalDataItemDeletedEngineEvent[m_localDataItem=" + item.toString() + "]"});
        QVERIFY(stored().isEmpty());
        QCOMPARE(log.records().size(), 0);
    }
};

class ServerPropertyEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit ServerPropertyEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    ServerPropertyEngine *properties() { return m_fixture.engine()->serverPropertyEngine(); }
    // Goes to the DAO past the engine, so it shows what is stored, where the engine's getter could
    // put in a default or create an id.
    ServerProperty stored(ServerPropertyType type)
    {
        return m_fixture.storage()->serverPropertyDao()->findServerPropertyByServerPropertyType(type);
    }

private slots:
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    void defaultsOnANewFileWriteNothing()
    {
        engine_test::ScopedStatementTrace trace(m_fixture.connection());
        // The port is pinned as a number because the comparison after it has the default options
        // on both sides and would not notice a change of the defaults themselves.
        QCOMPARE(properties()->smtpServerOptions().smtpServerPort(), quint16(587));
        QCOMPARE(properties()->smtpServerOptions().toString(), SmtpServerOptions::defaultOptions().toString());
        QCOMPARE(properties()->directoryServerOptions().hostPort().port(), quint16(636));
        QCOMPARE(properties()->directoryServerOptions().toString(),
                 DirectoryServerOptions::defaultOptions().toString());
        QCOMPARE(properties()->serverSslOptions().toString(), ServerSslOptions::defaultOptions().toString());
        QVERIFY(properties()->pushNotificationOptions().isPushNotificationsEnabled());
        QCOMPARE(properties()->userSelfRegistrationOptions().toString(),
                 UserSelfRegistrationOptions::defaultOptions().toString());
        // These options have no default to fall back on, so an absent property comes back as null.
        QVERIFY(properties()->selfSignedSslCertificateOptions().isNull());
        // The expected permissions come from converting a null property, the same value that
        // stands for a property not yet stored.
        QCOMPARE(properties()->basicGlobalPermissions().toString(),
                 ServerProperty().toBasicGlobalPermissions().toString());
        QCOMPARE(properties()->basicPublicRoomPermissions().toString(),
                 ServerProperty().toBasicPublicRoomPermissions().toString());
        QCOMPARE(properties()->webApiAccessTokens().toString(), WebApiAccessTokens().toString());
        // Shows that the trace was recording; otherwise the empty list of writes below would prove
        // nothing.
        QVERIFY(!trace.statements().isEmpty());
        QCOMPARE(trace.writes(), QStringList());
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    // Written and announced only when the bytes change; the first store
    // carries the null property as the old one.
    void settersWriteOnlyChanges()
    {
        const PushNotificationOptions off(false);
        engine_test::ScopedStatementTrace trace(m_fixture.connection());
        // Off differs from the default, which is on, so the getter's answer further down can only
        // come from the stored value.
        properties()->setPushNotificationOptions(off);
        properties()->setPushNotificationOptions(off);
        QCOMPARE(m_fixture.recorder().count(), 1);
        QCOMPARE(trace.writes().filter(QStringLiteral("SERVER_PROPERTY")).size(), 1);
        // This pointer is read again after the second event, so the recorder must not be cleared
        // in between.
        const auto *first = m_fixture.recorder().as<ServerPropertyChangedEngineEvent>(0);
        QCOMPARE(first->serverProperty().toString(), ServerProperty::fromPushNotificationOptions(off).toString());
        QVERIFY(first->oldServerProperty().isNull());
        QVERIFY(!properties()->pushNotificationOptions().isPushNotificationsEnabled());

        properties()->setPushNotificationOptions(PushNotificationOptions(true));
        QCOMPARE(m_fixture.recorder().count(), 2);
        // Of the two stores only the second is an UPDATE, because the first had no row to change.
        QCOMPARE(trace.writes().filter(QStringLiteral("UPDATE SERVER_PROPERTY")).size(), 1);
        // The old value of the second event must equal the new value of the first, so listeners
        // can follow the changes without a gap.
        QCOMPARE(m_fixture.recorder().as<ServerPropertyChangedEngineEvent>(1)->oldServerProperty().toString(),
                 first->serverProperty().toString());
        QVERIFY(properties()->pushNotificationOptions().isPushNotificationsEnabled());
    }

    void serverId()
    {
        // This getter writes: finding no id, it creates one of 16 bytes, stores it and announces
        // it like any other property change.
        const QByteArray id = properties()->tolvarServerId();
        QCOMPARE(id.size(), 16);
        QCOMPARE(m_fixture.recorder().count(), 1);
        QCOMPARE(m_fixture.recorder().events().first().type,
                 EngineEventType(EngineEventType::ServerPropertyChangedEngineEvent));
        QCOMPARE(m_fixture.recorder().as<ServerPropertyChangedEngineEvent>(0)->serverProperty().type(),
                 ServerPropertyType(ServerPropertyType::TolvarServerId));
        // The second read finds the stored id, so it returns the same bytes and adds no event.
        QCOMPARE(properties()->tolvarServerId(), id);
        QCOMPARE(m_fixture.recorder().count(), 1);

        // Kept in the file: a new engine reads it back without a change.
        QVERIFY(m_fixture.reopen());
        QCOMPARE(properties()->tolvarServerId(), id);
        QCOMPARE(m_fixture.recorder().count(), 1);

        // A stored empty id counts as none.
        properties()->setTolvarServerId(QByteArray());
        QCOMPARE(m_fixture.recorder().count(), 2);
        // Clearing the id was event 2; this read makes a fresh one and so causes event 3. The
        // former id does not come back.
        const QByteArray replaced = properties()->tolvarServerId();
        QCOMPARE(replaced.size(), 16);
        QVERIFY(replaced != id);
        QCOMPARE(stored(ServerPropertyType::TolvarServerId).toTolvarServerId(), replaced);
        QCOMPARE(m_fixture.recorder().count(), 3);
        // The old property of the third event has no data, which shows that the empty id had
        // really been stored before it was replaced.
        QVERIFY(m_fixture.recorder().as<ServerPropertyChangedEngineEvent>(2)->oldServerProperty().data().isEmpty());
    }

    // The events print both properties in their safe form.
    void smtpPasswordReachesNoText()
    {
        const QString sentinel = QStringLiteral("pw-SENTINEL-4711");
        test_support::LogCapture log;
        // The log capture above is already running, so whatever storing the options logs is
        // searched as well.
        properties()->setSmtpServerOptions(SmtpServerOptions(QStringLiteral("smtp.example.org"), 465,
                                                             QStringLiteral("mailer"), sentinel, QString(), QString(),
                                                             true, false));
        // The second password is the first with "2" added, so one search for the sentinel finds
        // either. This change's event carries the old and the new options, and so could leak both.
        properties()->setSmtpServerOptions(SmtpServerOptions(QStringLiteral("smtp.example.org"), 587,
                                                             QStringLiteral("mailer"), sentinel + "2", QString(),
                                                             QString(), false, false));
        // The password must still be stored whole; if it were dropped on the way, its absence from
        // the texts would mean nothing.
        QCOMPARE(properties()->smtpServerOptions().password(), sentinel + "2");
        QCOMPARE(m_fixture.recorder().count(), 2);
        for (const QString &text : m_fixture.recorder().texts()) {
            // The host has to appear, which proves that the options are printed at all and that
            // the missing password is not due to an empty text.
            QVERIFY(text.contains(QStringLiteral("smtp.example.org")));
            QVERIFY2(!text.contains(sentinel), qPrintable(text));
        }
        QVERIFY(!log.anyContains(sentinel));
    }
};

TOLVAR_TEST_CLASS(LocalDataItemEngineTest)
TOLVAR_TEST_CLASS(ServerPropertyEngineTest)
using LocalDataItemEngineOverCacheTest = engine_test::OverStorageCache<LocalDataItemEngineTest>;
// Over the cache the same expectations hold unchanged, including the counts of writes and events.
TOLVAR_TEST_CLASS(LocalDataItemEngineOverCacheTest)
using ServerPropertyEngineOverCacheTest = engine_test::OverStorageCache<ServerPropertyEngineTest>;
TOLVAR_TEST_CLASS(ServerPropertyEngineOverCacheTest)
#include "tst_local_data_and_property_engines.moc"
