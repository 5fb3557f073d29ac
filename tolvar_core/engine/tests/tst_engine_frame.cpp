/*
 * Checks what the engines have in common: the names and texts of events, the wording of the
 * not-found messages, the ownership of sub-engines and storage, and how events reach their
 * listeners. The text tests are tables of values built in memory, with the log captured wherever
 * silence or a message is part of the result. The delivery tests create user to room relations and
 * watch the order in which listeners run, also when a listener starts another change. The last
 * test takes the engine out of the fixture and records the order in which its parts are destroyed.
 */
#include "engine/attachment_download_task_engine.h"
#include "engine/attachment_engine.h"
#include "engine/attachment_upload_task_engine.h"
#include "engine/engine_util.h"
#include "engine/local_data_item_engine.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QTest>

using EventPointer = std::shared_ptr<const EngineEvent>;
// Events are used through their base class, so a table column holds a shared pointer: copying it
// in a QVariant keeps the concrete event whole.
Q_DECLARE_METATYPE(EventPointer)

namespace {

// The event class is named by the caller, while the field types are deduced. That is why the rows
// write qint64(7) or FlatSet<qint64> {4}: a bare 7 would be deduced as int, and a bare braced list
// could not be deduced at all.
template <class Event, class... Fields>
EventPointer makeEvent(const Fields &...fields)
{
    return std::make_shared<Event>(fields...);
}

} // namespace

class EngineFrameTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    // As with the attachment tests, the storage is exchangeable, so the subclass at the end can
    // repeat the slots over another one.
    explicit EngineFrameTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    UserToRoomRelationEngine *relations() { return m_fixture.engine()->userToRoomRelationEngine(); }

private slots:
    void init()
    {
        QVERIFY(m_fixture.open());
        // Three users and rooms, but no relations between them, so the tests below can create the
        // relations they need and each creation counts as new.
        storage_test::addUsersAndRooms(m_fixture.storage(), 3);
    }
    void cleanup() { m_fixture.close(); }

    void textForms_data()
    {
        // The class name does double duty as the name of the row and as the expected type name, so
        // a class can have one row only without repeating a name.
        QTest::addColumn<EventPointer>("event");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");

        const User user = storage_test::makeUser(3, QStringLiteral("u3"));
        const TextMessage message = engine_test::makeTextMessage(4, 3, 1);
        const TextMessageList messages({message, engine_test::makeTextMessage(6, 3, 1)});
        const TextMessageList oldMessages({engine_test::makeTextMessage(4, 2, 1)});
        const Attachment attachment = engine_test::makeAttachment(8, 4, 1);
        const AttachmentUploadTask upload(8, QStringLiteral("/up"), AttachmentUploadTaskState::Paused);
        const AttachmentUploadTask oldUpload(8, QStringLiteral("/up"), AttachmentUploadTaskState::Active);
        const AttachmentDownloadTask download(8, QStringLiteral("/down"), AttachmentDownloadTaskState::Completed);
        const AttachmentDownloadTask oldDownload(8, QStringLiteral("/down"), AttachmentDownloadTaskState::Active);
        // The item starts out undefined and empty and is filled by the setter. This has to happen
        // before the rows are made, because the expected texts are taken from the item there.
        LocalDataItem item(5, LocalDataItemDataType::Undefined, QByteArray());
        item.setDataAsTextMessagesReadTimestamps({{4, 100}});
        const ServerProperty property = ServerProperty::fromSmtpServerOptions(SmtpServerOptions::defaultOptions());
        const QVector<qint64> ids {3, 12};
        // Given as 12, 3 but expected as 3, 12 in the texts: the set puts its ids in ascending
        // order. The vector above is already in that order.
        const FlatSet<qint64> idSet {12, 3};

        const auto row = [](const EventPointer &event, const char *className, const QString &text) {
            QTest::newRow(className) << event << QString::fromLatin1(className) << text;
        };
        // The base form, whatever the fields hold.
        row(makeEvent<UserCreatedEngineEvent>(qint64(7)), "UserCreatedEngineEvent", "UserCreatedEngineEvent[]");
        // The old user is a null one, and the text must come out the same: this form shows no
        // field at all.
        row(makeEvent<UserUpdatedEngineEvent>(user, User()), "UserUpdatedEngineEvent", "UserUpdatedEngineEvent[]");
        row(makeEvent<TextMessageDeletedEngineEvent>(message), "TextMessageDeletedEngineEvent",
            "TextMessageDeletedEngineEvent[]");
        row(makeEvent<TextMessagesMarkedAsReadEngineEvent>(qint64(3)), "TextMessagesMarkedAsReadEngineEvent",
            "TextMessagesMarkedAsReadEngineEvent[]");
        row(makeEvent<AttachmentCreatedEngineEvent>(attachment), "AttachmentCreatedEngineEvent",
            "AttachmentCreatedEngineEvent[]");
        row(makeEvent<AttachmentUpdatedEngineEvent>(attachment, Attachment()), "AttachmentUpdatedEngineEvent",
            "AttachmentUpdatedEngineEvent[]");
        row(makeEvent<AttachmentDeletedEngineEvent>(qint64(8), qint64(4)), "AttachmentDeletedEngineEvent",
            "AttachmentDeletedEngineEvent[]");
        // Id sets: no blank after the comma but in the room's deletion.
        row(makeEvent<UserDeletedEngineEvent>(qint64(3), QVector<qint64> {1, 2}, ids), "UserDeletedEngineEvent",
            "UserDeletedEngineEvent[m_userId=3, m_deletedAttachmentIds.size()=2, m_usersToNotify={3,12}]");
        // Of the deleted attachments only the number is printed, here 1 for the set holding the id
        // 4, while the users to notify are listed one by one.
        row(makeEvent<ChatHistoryClearedEngineEvent>(qint64(9), FlatSet<qint64> {4}, idSet),
            "ChatHistoryClearedEngineEvent",
            "ChatHistoryClearedEngineEvent[m_roomId=9, m_deletedAttachmentIds.size()=1, m_usersToNotify={3,12}]");
        row(makeEvent<UserToRoomRelationDeletedEngineEvent>(qint64(3), qint64(9), ids),
            "UserToRoomRelationDeletedEngineEvent",
            "UserToRoomRelationDeletedEngineEvent[m_userId=3, m_roomId=9, m_usersToNotify={3,12}]");
        // An empty set prints as size 0. The blank in "{3, 12}" is part of the expected text, as
        // opposed to the "{3,12}" of the rows above.
        row(makeEvent<RoomDeletedEngineEvent>(qint64(9), FlatSet<qint64>(), idSet), "RoomDeletedEngineEvent",
            "RoomDeletedEngineEvent[m_roomId=9, m_deletedAttachmentIds.size()=0, m_usersToNotify={3, 12}]");
        // A negative id is printed as it is; building an event does not check the number.
        row(makeEvent<UserPictureChangedEngineEvent>(qint64(-4)), "UserPictureChangedEngineEvent",
            "UserPictureChangedEngineEvent[m_userId=-4]");
        row(makeEvent<UserPictureDeletedEngineEvent>(qint64(4)), "UserPictureDeletedEngineEvent",
            "UserPictureDeletedEngineEvent[m_userId=4]");
        row(makeEvent<RoomCreatedEngineEvent>(qint64(6)), "RoomCreatedEngineEvent",
            "RoomCreatedEngineEvent[m_roomId=6]");
        row(makeEvent<RoomUpdatedEngineEvent>(qint64(7)), "RoomUpdatedEngineEvent",
            "RoomUpdatedEngineEvent[m_roomId=7]");
        // User 5 and room 7 differ, so swapped fields would show in the text.
        row(makeEvent<UserToRoomRelationCreatedEngineEvent>(qint64(5), qint64(7)),
            "UserToRoomRelationCreatedEngineEvent", "UserToRoomRelationCreatedEngineEvent[m_userId=5, m_roomId=7]");
        row(makeEvent<UserToRoomRelationUpdatedEngineEvent>(qint64(5), qint64(7)),
            "UserToRoomRelationUpdatedEngineEvent", "UserToRoomRelationUpdatedEngineEvent[m_userId=5, m_roomId=7]");
        // Records in their own text forms.
        row(makeEvent<TextMessagesCreatedEngineEvent>(messages, true), "TextMessagesCreatedEngineEvent",
            "TextMessagesCreatedEngineEvent[m_textMessages=" + messages.toString() + ", m_isNewlyCreated=true]");
        // The new messages come first and the old ones second. The old list is shorter, so the two
        // cannot be confused.
        row(makeEvent<TextMessagesUpdatedEngineEvent>(messages, oldMessages), "TextMessagesUpdatedEngineEvent",
            "TextMessagesUpdatedEngineEvent[m_textMessages=" + messages.toString()
                + ", m_oldTextMessages=" + oldMessages.toString() + "]");
        row(makeEvent<AttachmentUploadTaskCreatedEngineEvent>(upload, attachment),
            "AttachmentUploadTaskCreatedEngineEvent",
            "AttachmentUploadTaskCreatedEngineEvent[m_attachmentUploadTask=" + upload.toString()
                + ", m_attachment=" + attachment.toString() + "]");
        row(makeEvent<AttachmentUploadTaskUpdatedEngineEvent>(upload, oldUpload),
            "AttachmentUploadTaskUpdatedEngineEvent",
            "AttachmentUploadTaskUpdatedEngineEvent[m_attachmentUploadTask=" + upload.toString()
                + ", m_oldAttachmentUploadTask=" + oldUpload.toString() + "]");
        row(makeEvent<AttachmentUploadTaskDeletedEngineEvent>(upload), "AttachmentUploadTaskDeletedEngineEvent",
            "AttachmentUploadTaskDeletedEngineEvent[m_deletedAttachmentUploadTask=" + upload.toString() + "]");
        row(makeEvent<AttachmentDownloadTaskCreatedEngineEvent>(download, attachment),
            "AttachmentDownloadTaskCreatedEngineEvent",
            "AttachmentDownloadTaskCreatedEngineEvent[m_attachmentDownloadTask=" + download.toString()
                + ", m_attachment=" + attachment.toString() + "]");
        row(makeEvent<AttachmentDownloadTaskUpdatedEngineEvent>(download, oldDownload),
            "AttachmentDownloadTaskUpdatedEngineEvent",
            "AttachmentDownloadTaskUpdatedEngineEvent[m_attachmentDownloadTask=" + download.toString()
                + ", m_oldAttachmentDownloadTask=" + oldDownload.toString() + "]");
        row(makeEvent<AttachmentDownloadTaskDeletedEngineEvent>(download), "AttachmentDownloadTaskDeletedEngineEvent",
            "AttachmentDownloadTaskDeletedEngineEvent[m_deletedAttachmentDownloadTask=" + download.toString() + "]");
        row(makeEvent<LocalDataItemCreatedEngineEvent>(item), "LocalDataItemCreatedEngineEvent",
            "LocalDataItemCreatedEngineEvent[m_localDataItem=" + item.toString() + "]");
        row(makeEvent<LocalDataItemDeletedEngineEvent>(item), "LocalDataItemDeletedEngineEvent",
            "LocalDataItemDeletedEngineEvent[m_localDataItem=" + item.toString() + "]");
        // A first store: the old property is the null one.
        row(makeEvent<ServerPropertyChangedEngineEvent>(property, ServerProperty()), "ServerPropertyChangedEngineEvent",
            "ServerPropertyChangedEngineEvent[m_serverProperty=" + property.toString()
                + ", m_oldServerProperty=ServerProperty[Null]]");
    }
    void textForms()
    {
        QFETCH(EventPointer, event);
        QFETCH(QString, className);
        QFETCH(QString, text);
        // Opened before the type name is asked for, because name() logs a message for a value it
        // does not know. An empty log thus also shows that the type is a known one.
        test_support::LogCapture log;
        QCOMPARE(event->type().name(), className);
        QCOMPARE(event->toString(), text);
        QCOMPARE(log.records().size(), 0);
    }

    void eventTypeNames_data()
    {
        // The values are taken at the edges: 0 and 29 are the first and last known ones, -1 and 30
        // the nearest unknown ones.
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0") << 0 << "UserCreatedEngineEvent" << false;
        QTest::newRow("3, named without a class") << 3 << "UserPictureCreatedEngineEvent" << false;
        QTest::newRow("26, named without a class") << 26 << "LocalDataItemUpdatedEngineEvent" << false;
        QTest::newRow("29") << 29 << "TextMessagesMarkedAsReadEngineEvent" << false;
        // An unknown value is named by its own number, so the caller still gets a text, and a
        // critical line is logged.
        QTest::newRow("30") << 30 << "30" << true;
        QTest::newRow("-1") << -1 << "-1" << true;
    }
    void eventTypeNames()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QFETCH(bool, logged);
        test_support::LogCapture log;
        QCOMPARE(EngineEventType(qint32(value)).name(), name);
        // Compares the complete log, so for 30 it is exactly "Unexpected m_value: 30" and for a
        // known value nothing. The level is not part of these texts and is checked on the next
        // line.
        QCOMPARE(log.messages(), logged ? QStringList {"Unexpected m_value: " + name} : QStringList());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Unexpected m_value:")), logged ? 1 : 0);
    }

    void notFoundTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Unlike the log lines with "attachmentId= 55" in the attachment tests, these texts have
        // no blank after the equals sign and end in a full stop. The clean-up test for download
        // tasks looks for this very text in the log.
        QTest::newRow("attachment") << attachmentNotFoundText(0) << "Attachment not found by attachmentId=0.";
        // Zero and negative ids are written out unchanged and get no special wording.
        QTest::newRow("room") << roomNotFoundText(-5) << "Room not found by roomId=-5.";
        QTest::newRow("message exists") << textMessageAlreadyExistsText(0)
                                        << "TextMessage already exists with textMessageId=0.";
        QTest::newRow("message") << textMessageNotFoundText(-5) << "TextMessage not found by textMessageId=-5.";
        QTest::newRow("top level") << topLevelTextMessageExpectedText(0)
                                   << "Top level TextMessage expected by textMessageId=0.";
        QTest::newRow("user 0") << userNotFoundText(0) << "User not found by userId=0.";
        QTest::newRow("user -5") << userNotFoundText(-5) << "User not found by userId=-5.";
        // Different numbers for user and room, so that a swap of the two arguments would be
        // noticed.
        QTest::newRow("relation, user first")
            << userToRoomRelationNotFoundText(5, 7) << "UserToRoomRelation not found by userId=5 and roomId=7.";
    }
    void notFoundTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void hostAndGetters()
    {
        // The two functions must contradict each other; the tests run without a GUI application.
        QVERIFY(!isGuiApplication());
        QVERIFY(isNotGuiApplication());
        engine_impl::EngineImpl *engine = m_fixture.engine();
        QCOMPARE(engine->databaseFilePathName(), m_fixture.path());
        // The storage is a child of the engine and is deleted with it. destructionOrder() checks
        // that this happens last.
        QCOMPARE(m_fixture.storage()->parent(), engine);
        const QList<QObject *> subEngines {engine->userEngine(),
                                           engine->userPictureEngine(),
                                           engine->roomEngine(),
                                           engine->textMessageEngine(),
                                           engine->userToRoomRelationEngine(),
                                           engine->attachmentEngine(),
                                           engine->attachmentUploadTaskEngine(),
                                           engine->attachmentDownloadTaskEngine(),
                                           engine->localDataItemEngine(),
                                           engine->serverPropertyEngine()};
        for (QObject *subEngine : subEngines) {
            // On a null pointer QVERIFY leaves the function, so the parent is asked of an existing
            // object only.
            QVERIFY(subEngine != nullptr);
            QCOMPARE(subEngine->parent(), engine);
        }
    }

    // A listener runs before the operation returns and sees the new data.
    void listenerSeesTheChangeBeforeTheOperationReturns()
    {
        // Stays false if the listener does not run at all, or if it runs before the relation can
        // be found, so the one flag covers both.
        bool seen = false;
        // The listener looks the relation up through the engine while the event is being
        // delivered. It holds a local by reference and stays connected until the engine or the
        // test object goes, so changes to the engine must stay within this function.
        connect(m_fixture.engine(), &Engine::engineEvent, this, [&](const EngineEvent &) {
            seen = !relations()->findUserToRoomRelationByUserIdAndRoomId(1, 2).isNull();
        });
        relations()->createUserToRoomRelation(UserToRoomRelation(1, 2, UserToRoomRelationProperties()));
        // Checked right after the call, with no event loop in between: the delivery is a direct
        // call, not a queued one.
        QVERIFY(seen);
        QCOMPARE(m_fixture.recorder().texts(),
                 QStringList {"UserToRoomRelationCreatedEngineEvent[m_userId=1, m_roomId=2]"});
    }

    // Listeners in connect order; a late one gets every later event; a nested
    // call's event reaches everyone before the outer delivery goes on.
    void listenerOrderAndNesting()
    {
        QStringList calls;
        engine_impl::EngineImpl *engine = m_fixture.engine();
        connect(engine, &Engine::engineEvent, this, [&](const EngineEvent &event) {
            // The cast is unchecked and holds because this test causes no events but the creation
            // of relations. Any other change made here would need a check of the type first.
            const auto &created = static_cast<const UserToRoomRelationCreatedEngineEvent &>(event);
            calls << QStringLiteral("first %1").arg(created.userId());
            // Only user 1 sets off a nested creation. The nested event is for user 2 and passes
            // this condition by, so the nesting ends after one level.
            if (created.userId() == 1)
                relations()->createUserToRoomRelation(UserToRoomRelation(2, 1, UserToRoomRelationProperties()));
        });
        connect(engine, &Engine::engineEvent, this, [&](const EngineEvent &event) {
            calls << QStringLiteral("second %1")
                         .arg(static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).userId());
        });
        relations()->createUserToRoomRelation(UserToRoomRelation(1, 1, UserToRoomRelationProperties()));
        // The first listener gets user 1 and creates the relation of user 2 from within. That
        // event goes to both listeners before the inner call returns, and only then does the
        // second one get user 1. A later listener can therefore see events in reverse order of the
        // changes.
        QCOMPARE(calls, (QStringList {"first 1", "first 2", "second 2", "second 1"}));

        calls.clear();
        engine_test::EventRecorder late;
        // Connected after two events have gone out. It must get the third one and none of the
        // earlier ones.
        connect(engine, &Engine::engineEvent, &late, &engine_test::EventRecorder::record);
        relations()->createUserToRoomRelation(UserToRoomRelation(3, 1, UserToRoomRelationProperties()));
        QCOMPARE(calls, (QStringList {"first 3", "second 3"}));
        QCOMPARE(late.texts(), QStringList {"UserToRoomRelationCreatedEngineEvent[m_userId=3, m_roomId=1]"});
        // The fixture's recorder, connected first, saw all three, nested one second.
        QCOMPARE(m_fixture.recorder().count(), 3);
        // Index 1 is the nested event of user 2. The recorder had already noted user 1 when the
        // first listener started the nested call, so its order is that of the changes, unlike that
        // of the second listener.
        QCOMPARE(m_fixture.recorder().as<UserToRoomRelationCreatedEngineEvent>(1)->userId(), qint64(2));
    }

    // The sub-engines and a later child go before the storage, which they use.
    void destructionOrder()
    {
        QStringList gone;
        // Takes the engine out of the fixture, so that the test can delete it itself and the
        // recorder outlives it.
        engine_impl::EngineImpl *engine = m_fixture.releaseEngine();
        // A child added after the engine has been set up, to show that even such a latecomer is
        // destroyed ahead of the storage.
        auto *watcher = new QObject(engine);
        // The pointers are collected while the engine is alive, and serve only to connect to the
        // objects, not to use them after the deletion.
        const QList<QPair<QObject *, QString>> watched {
            {m_fixture.storage(), QStringLiteral("storage")},
            {engine->userToRoomRelationEngine(), QStringLiteral("relations")},
            {engine->attachmentEngine(), QStringLiteral("attachments")},
            {engine->attachmentUploadTaskEngine(), QStringLiteral("uploads")},
            {engine->attachmentDownloadTaskEngine(), QStringLiteral("downloads")},
            {engine->localDataItemEngine(), QStringLiteral("items")},
            {engine->serverPropertyEngine(), QStringLiteral("properties")},
            {watcher, QStringLiteral("watcher")}};
        // QObject sends destroyed() from its own destructor, when the derived part of the object
        // is already gone. The listener therefore works with a copied name and does not touch the
        // sender.
        for (const auto &object : watched)
            connect(object.first, &QObject::destroyed, this, [&gone, name = object.second]() { gone << name; });
        delete engine;
        // The sub-engines go in a fixed order, then the late child, and the storage at the very
        // end, so a sub-engine can still reach the storage in its destructor.
        QCOMPARE(gone, (QStringList {"relations", "attachments", "uploads", "downloads", "items", "properties",
                                     "watcher", "storage"}));
        // Taking the engine down is not a change of data and must not be announced.
        QCOMPARE(m_fixture.recorder().count(), 0);
    }
};

TOLVAR_TEST_CLASS(EngineFrameTest)
using EngineFrameOverCacheTest = engine_test::OverStorageCache<EngineFrameTest>;
// Repeats the slots through OverStorageCache, so event order, ownership and destruction order must
// be the same there.
TOLVAR_TEST_CLASS(EngineFrameOverCacheTest)
#include "tst_engine_frame.moc"
