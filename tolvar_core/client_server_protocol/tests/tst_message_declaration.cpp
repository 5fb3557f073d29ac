/*
 * Tests the macros that turn a list of fields into a message class, on sample messages that
 * between them use strict, lenient, optional, secret and joined fields and several text options. A
 * sample names its fields in a macro, the TOLVAR_ macro in the class body declares the message
 * from it, and TOLVAR_DEFINE_MESSAGE supplies the definitions. The tests build a message or an
 * ArgList, change the list where needed, read it with fromArgs and compare values, texts and
 * captured log messages. A LogCapture has to exist before the read it watches.
 */
#include "client_server_protocol/message_declaration.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;

namespace protocol_test {

// A nested entity and its serializer, which accepts exactly eight bytes.
struct Stamp {
    // The value alone cannot mark a null stamp, since 0 is a valid value; m_isNull does that.
    qint64 m_value = 0;
    bool m_isNull = true;
    QString toString() const
    {
        return m_isNull ? QStringLiteral("Stamp[Null]") : QStringLiteral("Stamp[%1]").arg(m_value);
    }
};
struct StampSerializer {
    // Null becomes empty bytes and a value becomes digits padded with zeros: 77 gives 00000077. A
    // number with more than eight digits is not cut, so fromByteArray would refuse it.
    static QByteArray toByteArray(const Stamp &stamp)
    {
        return stamp.m_isNull ? QByteArray() : QByteArray::number(stamp.m_value).rightJustified(8, '0');
    }
    // Returns false without touching *stamp, because the fields are set after the checks have
    // passed.
    static bool fromByteArray(const QByteArray &bytes, Stamp *stamp)
    {
        // Has to come before the number is parsed: empty bytes are the form of a null stamp, but
        // as a number they would be an error.
        if (bytes.isEmpty()) {
            *stamp = Stamp();
            return true;
        }
        bool ok = false;
        const qint64 value = bytes.toLongLong(&ok);
        // Both conditions are needed. "12" is a valid number but has two bytes, and eight letters
        // have the right length but are no number.
        if (bytes.size() != 8 || !ok)
            return false;
        stamp->m_value = value;
        stamp->m_isNull = false;
        return true;
    }
};

// A record whose own reader never fails.
struct Note {
    // The initial text doubles as the sign of a failed read, which lenientEntityAndBlobNeverFail
    // looks for.
    QString m_text = QStringLiteral("default");
    QByteArray toByteArray() const { return m_text.toUtf8(); }
    // There is no way to report an error here. Bytes that start with "note:" give the text after
    // these five characters, and other bytes give the default note.
    static Note fromByteArray(const QByteArray &bytes)
    {
        Note note;
        if (bytes.startsWith("note:"))
            note.m_text = QString::fromUtf8(bytes.mid(5));
        return note;
    }
    QString toString() const { return QStringLiteral("Note[%1]").arg(m_text); }
};

// Field families under registry names; classes of later work never meet them.
class SetUserStatusRequest : public Request {
// F gets the member name, the label for texts and the wire type. The order of the lines is the
// order of the elements and of the constructor arguments after the request id. Some wire types
// contain commas, which split them into several macro arguments, so a macro passed as F has to
// accept a variable number. The priority starts at -1 and is read when the list has six elements,
// request id included; otherwise it becomes 4.
#define SAMPLE_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(errorCode, "m_errorCode.name()", wire::Int8Enum<ResponseErrorCode>) \
    F(stamp, "m_stamp.toString()", wire::Entity<Stamp, StampSerializer>) \
    F(names, "m_names.size()", wire::Length<wire::StringList>) \
    F(priority, "m_priority", wire::Optional<wire::StartsAt<wire::Int8, -1>, wire::IfCountIs<6>, wire::Fixed<4>>)
    // With this option the text starts at m_userId, although the request id is still written as
    // the first element.
    TOLVAR_REQUEST(SetUserStatusRequest, SAMPLE_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class UserPictureResponse : public Response {
// Two ways to accept bad bytes: LenientEntity ignores a false from the serializer, and Blob uses
// the reader of the record itself, which has no failure result.
#define SAMPLE_RESPONSE_FIELDS(F) \
    F(stamp, "m_stamp.toString()", wire::LenientEntity<Stamp, StampSerializer>) \
    F(note, "m_note.toString()", wire::Blob<Note>) \
    F(imageData, "m_imageData.length()", wire::Length<wire::ByteArray>)
    // A response has its error element between the request id and these fields, which makes five
    // elements.
    TOLVAR_RESPONSE(UserPictureResponse, SAMPLE_RESPONSE_FIELDS, MessageOption::None)
};

class SetUserPasswordRequest : public Request {
// SecretLength prints the length of the password, and it also keeps the arguments of this message
// out of the log when reading fails.
#define SAMPLE_SECRET_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(newPassword, "m_newPassword.length()", wire::SecretLength<wire::String>)
    TOLVAR_REQUEST(SetUserPasswordRequest, SAMPLE_SECRET_FIELDS, MessageOption::None)
};

class SetPushNotificationEncryptionKeyResponse : public Response {
    // There is no field that could be marked as secret here, so the option on the message hides
    // the arguments from the log.
    TOLVAR_RESPONSE(SetPushNotificationEncryptionKeyResponse, TOLVAR_NO_FIELDS, MessageOption::SecretArgs)
};

class PresenceStatusChangedEvent : public NetworkMessage {
#define SAMPLE_EVENT_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(online, "m_online", wire::Bool)
    // A null event of this class prints its default field values instead of the word Null.
    TOLVAR_EVENT(PresenceStatusChangedEvent, SAMPLE_EVENT_FIELDS, MessageOption::NoNullInText)
};

class DataSyncRequiredEvent : public NetworkMessage {
    TOLVAR_EVENT_WITHOUT_FIELDS(DataSyncRequiredEvent, MessageOption::None)
};

class PingResponse : public Response {
#define SAMPLE_NO_ERROR_ELEMENT_FIELDS(F) F(serverTime, "m_serverTime", wire::Int64)
    // Declares a response whose second element is its first field. An error can be set in memory
    // but has no place in the element list.
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(PingResponse, SAMPLE_NO_ERROR_ELEMENT_FIELDS, MessageOption::None)
};

class SetRemoteControlEnabledRequest : public Request {
// The same joined list in both forms: with the two characters given it prints as [3,12], without
// them in braces as {-1}.
#define SAMPLE_ALWAYS_PRINTED_FIELDS(F) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(enabledUserIds, "m_enabledUserIds", wire::JoinedIds<wire::Int64Vector, '[', ']'>) \
    F(userIds, "m_userIds", wire::JoinedIds<wire::Int64Vector>)
    TOLVAR_REQUEST(SetRemoteControlEnabledRequest, SAMPLE_ALWAYS_PRINTED_FIELDS, MessageOption::IsNullCallInText)
};

// A declared sample needs one such line in its own namespace. The samples share names with real
// messages, so including the header of one of those here would make the name ambiguous in the
// tests below.
TOLVAR_DEFINE_MESSAGE(SetRemoteControlEnabledRequest)
TOLVAR_DEFINE_MESSAGE(SetUserStatusRequest)
TOLVAR_DEFINE_MESSAGE(UserPictureResponse)
TOLVAR_DEFINE_MESSAGE(SetUserPasswordRequest)
TOLVAR_DEFINE_MESSAGE(SetPushNotificationEncryptionKeyResponse)
TOLVAR_DEFINE_MESSAGE(PresenceStatusChangedEvent)
TOLVAR_DEFINE_MESSAGE(DataSyncRequiredEvent)
TOLVAR_DEFINE_MESSAGE(PingResponse)

Stamp stamp(qint64 value)
{
    Stamp s;
    s.m_value = value;
    // Setting the value is not enough: with m_isNull left true the stamp would be written as empty
    // bytes.
    s.m_isNull = false;
    return s;
}

} // namespace protocol_test

using namespace protocol_test;

// The sample classes are reached through the using directive above; this class itself stays
// outside the namespace.
class MessageDeclarationTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsRoundTripInDeclarationOrder()
    {
        const SetUserStatusRequest request(11, 42, ResponseErrorCode::ServerError, stamp(77),
                                           {QStringLiteral("a"), QStringLiteral("b")}, 2);
        const ArgList args = request.toArgs();
        // ServerError travels as the Int8 3. The stamp 77 is the eight characters 00000077, of
        // which the text shows the first and last three: 48 is the character 0 and 55 is 7.
        QCOMPARE(args.toString(), QStringLiteral("ArgList[Int32:11, Int64:42, Int8:3, ByteArray(8)[48, 48, 48 .. "
                                                 "48, 55, 55], StringList[a, b], Int8:2]"));
        // Created after the list is built, so a record found at the end can only come from reading
        // or from the calls after it.
        test_support::LogCapture capture;
        const SetUserStatusRequest back = SetUserStatusRequest::fromArgs(args);
        QCOMPARE(back.toArgs().toByteArray(), args.toByteArray());
        // Lists are printed as their size, so the bytes are compared as well: the text would not
        // show two names that changed.
        QCOMPARE(back.toString(), QStringLiteral("SetUserStatusRequest[m_userId=42, m_errorCode.name()=ServerError, "
                                                 "m_stamp=Stamp[77], m_names.size()=2, m_priority=2]"));
        QCOMPARE(capture.records().size(), 0);
    }

    void nullMessageAndOptionalDefaults()
    {
        const SetUserStatusRequest null;
        QVERIFY(null.isNull());
        QCOMPARE(null.requestId(), 0);
        // The start value of -1 belongs to a message that was not read. A message read without the
        // element gets 4, so the two cases can be told apart.
        QCOMPARE(null.priority(), qint8(-1));
        QCOMPARE(null.toString(), QStringLiteral("SetUserStatusRequest[Null]"));

        // The optional element is read only when the list has exactly six
        // elements; otherwise it takes its fixed default.
        ArgList args = SetUserStatusRequest(1, 2, ResponseErrorCode::NoError, Stamp(), {}, 9).toArgs();
        // Seven elements now. The Int8 9 is still in sixth place but is not looked at, and the
        // surplus element does not make the message null.
        args.appendBool(true);
        QCOMPARE(SetUserStatusRequest::fromArgs(args).priority(), qint8(4));
        // The first call removes the Bool, the second the Int8, which leaves five elements and no
        // priority.
        args.removeLast();
        args.removeLast();
        QCOMPARE(SetUserStatusRequest::fromArgs(args).priority(), qint8(4));
        // Back to exactly six elements, so the 9 is read this time.
        args.appendInt8(9);
        QCOMPARE(SetUserStatusRequest::fromArgs(args).priority(), qint8(9));
    }

    void unknownEnumNumberKeepsTheMessage()
    {
        ArgList args;
        args.appendInt32(1);
        args.appendInt64(2);
        // 7 is no known error number. It is replaced by CommonError and logged, and the message
        // stays valid, so a sender that knows more codes can still be understood.
        args.appendInt8(7);
        args.appendByteArray(QByteArray());
        args.appendStringList({});
        test_support::LogCapture capture;
        const SetUserStatusRequest request = SetUserStatusRequest::fromArgs(args);
        QVERIFY(!request.isNull());
        // The enum value is wrapped in ResponseErrorCode because QCOMPARE needs both sides to have
        // the same type.
        QCOMPARE(request.errorCode(), ResponseErrorCode(ResponseErrorCode::CommonError));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected value: 7")});
    }

    void strictEntityFailsTheMessage()
    {
        ArgList args;
        args.appendInt32(1);
        args.appendInt64(2);
        args.appendInt8(0);
        // A number, but two bytes long where the serializer wants eight. The field is declared as
        // a strict Entity, so its failure makes the whole request null.
        args.appendByteArray("12");
        args.appendStringList({});
        test_support::LogCapture capture;
        QVERIFY(SetUserStatusRequest::fromArgs(args).isNull());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(args.toString())});
        // The log record names the file in which the message is defined, which leads a reader of
        // the log to the right class.
        QVERIFY(capture.records().first().file.endsWith(QLatin1String("tst_message_declaration.cpp")));
    }

    void lenientEntityAndBlobNeverFail()
    {
        ArgList args;
        args.appendInt32(5);
        // Empty error bytes mean no error. The two elements after this one hold bytes that their
        // readers cannot use.
        args.appendByteArray(QByteArray());
        args.appendByteArray("not a stamp");
        args.appendByteArray("garbage");
        args.appendByteArray(QByteArray(300, 'x'));
        test_support::LogCapture capture;
        const UserPictureResponse response = UserPictureResponse::fromArgs(args);
        QVERIFY(!response.isNull());
        QVERIFY(response.stamp().m_isNull);
        QCOMPARE(response.note().m_text, QStringLiteral("default"));
        QCOMPARE(response.toString(), QStringLiteral("UserPictureResponse[requestId()=5, error()=ResponseError["
                                                     "m_errorCode.name()=NoError, m_errorText=], m_stamp=Stamp[Null], "
                                                     "m_note=Note[default], m_imageData.length()=300]"));
        // Replaced values leave no trace in the log; the null stamp and the default note are the
        // sole signs of the bad bytes.
        QCOMPARE(capture.records().size(), 0);

        const UserPictureResponse error(6, ResponseError(QStringLiteral("No picture")));
        // A response built from an error still writes its fields with their default values, so the
        // count stays at five and the reader accepts it.
        QCOMPARE(error.toArgs().count(), 5);
        QCOMPARE(UserPictureResponse::fromArgs(error.toArgs()).error().errorText(), QStringLiteral("No picture"));
    }

    void secretsStayOutOfLogsAndTexts()
    {
        const QString password = QStringLiteral("Correct-Horse-Battery-9");
        const SetUserPasswordRequest request(3, 10, password);
        QCOMPARE(request.toString(),
                 QStringLiteral("SetUserPasswordRequest[requestId()=3, m_userId=10, m_newPassword.length()=23]"));

        test_support::LogCapture capture;
        ArgList args = request.toArgs();
        // Takes out the user id, so the password String now stands where an Int64 is expected.
        // Reading has to fail while the secret is among the arguments.
        args.removeAt(1);
        QVERIFY(SetUserPasswordRequest::fromArgs(args).isNull());
        ArgList secretResponse;
        // A String in place of the request id makes this response fail too, again with the
        // password in the list.
        secretResponse.appendString(password);
        QVERIFY(SetPushNotificationEncryptionKeyResponse::fromArgs(secretResponse).isNull());
        // Two failures give two messages without arguments. The outer parentheses are needed
        // because the macro would take the comma inside the braces as the end of its argument.
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Wrong args:"), QStringLiteral("Wrong args:")}));
        QVERIFY(!capture.anyContains(password));
        // Hiding concerns texts and logs; the element list carries the password unchanged, or the
        // receiver could not use it.
        QCOMPARE(SetUserPasswordRequest::fromArgs(request.toArgs()).newPassword(), password);
    }

    void textOptionsAndEvents()
    {
        const PresenceStatusChangedEvent null;
        QVERIFY(null.isNull());
        // The text looks like that of an event with user id 0, so isNull() is the way to recognise
        // a null event here.
        QCOMPARE(null.toString(), QStringLiteral("PresenceStatusChangedEvent[m_userId=0, m_online=false]"));
        const PresenceStatusChangedEvent event(8, true);
        QCOMPARE(event.toArgs().toString(), QStringLiteral("ArgList[Int64:8, Bool:true]"));
        QVERIFY(!PresenceStatusChangedEvent::fromArgs(event.toArgs()).isNull());

        ArgList anything;
        // An event without fields does not look at its arguments: the String is accepted without a
        // log record, and nothing is written back.
        anything.appendString(QStringLiteral("ignored"));
        test_support::LogCapture capture;
        const DataSyncRequiredEvent sync = DataSyncRequiredEvent::fromArgs(anything);
        QVERIFY(!sync.isNull());
        QCOMPARE(sync.toString(), QStringLiteral("DataSyncRequiredEvent[]"));
        QCOMPARE(sync.toArgs().count(), 0);
        // With no field to set, the constructor argument tells the two states apart: the default
        // is null, and false gives a real event.
        QVERIFY(DataSyncRequiredEvent().isNull());
        QVERIFY(!DataSyncRequiredEvent(false).isNull());
        QCOMPARE(capture.records().size(), 0);
    }

    void isNullCallIsAlwaysPrinted()
    {
        // Empty lists keep their brackets, [] for one field and {} for the other, and the ids show
        // their start values 0 and -1.
        QCOMPARE(SetRemoteControlEnabledRequest().toString(),
                 QStringLiteral("SetRemoteControlEnabledRequest[isNull()=true, requestId()=0, m_roomId=-1, "
                                "m_enabledUserIds=[], m_userIds={}]"));
        const SetRemoteControlEnabledRequest request(2, 9, {3, 12}, {-1});
        QCOMPARE(request.toString(),
                 QStringLiteral("SetRemoteControlEnabledRequest[isNull()=false, requestId()=2, m_roomId=9, "
                                "m_enabledUserIds=[3,12], m_userIds={-1}]"));
        // The texts can stand for the messages here because the joined lists print their ids and
        // not a size.
        QCOMPARE(SetRemoteControlEnabledRequest::fromArgs(request.toArgs()).toString(), request.toString());
    }

    void responseWithoutErrorElement()
    {
        const PingResponse ok(4, 1234);
        QCOMPARE(ok.toArgs().toString(), QStringLiteral("ArgList[Int32:4, Int64:1234]"));
        const PingResponse failed(4, ResponseError(QStringLiteral("late")));
        // The error takes no element, and the time that was not set is written as 0. The text of
        // the message in memory still shows the error, as the next check confirms.
        QCOMPARE(failed.toArgs().toString(), QStringLiteral("ArgList[Int32:4, Int64:0]"));
        QVERIFY(failed.toString().contains(QLatin1String("m_errorText=late")));
        const PingResponse back = PingResponse::fromArgs(ok.toArgs());
        QCOMPARE(back.serverTime(), qint64(1234));
        // Read from two elements, the response holds a default error; a receiver cannot learn of a
        // failure through it.
        QCOMPARE(back.error(), ResponseError());
    }
};

// Registers the test class; the .moc file included next must come after the class that has
// Q_OBJECT.
TOLVAR_TEST_CLASS(MessageDeclarationTest)
#include "tst_message_declaration.moc"
