/*
 * Carries out the client requests that concern text messages and gives each its response. The
 * edit, assignee, type, priority, issue and meeting handlers share changeTextMessage and differ in
 * the change they pass to it; creating, deleting, reacting and setting read times call the text
 * message engine themselves. Typing states and nudges write nothing and go straight to the
 * connections picked by the connection selector. No state is kept between calls, and clearing a
 * history is the one action put off until after its response has been returned.
 */
#include "network_message_processor/impl/text_message_handlers.h"

#include <QDateTime>
#include <QMap>
#include <QTimer>
#include <QVector>

#include <algorithm>

#include "client_server_protocol/nudge_event.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_properties.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The not-found text of the setters of type, priority, issue type and
// status and meeting time: clients have always seen it without the period.
QString textMessageNotFoundTextWithoutPeriod(qint64 textMessageId)
{
    // For id 42 this gives "TextMessage not found by textMessageId=42". The other handlers use
    // textMessageNotFoundText, so a caller picks the wording by the function it hands to
    // changeTextMessage.
    return QStringLiteral("TextMessage not found by textMessageId=%1").arg(textMessageId);
}

// Finds the message, lets change alter its copy, marks it modified by the
// requester and writes it back; a missing message is refused with the text.
template <class Change>
ResponseError changeTextMessage(qint64 textMessageId, qint64 userId, TolvarServer *server,
                                QString (*notFoundText)(qint64), Change change)
{
    // The text comes in as a function, not as a ready string, so it is built only when the lookup
    // fails.
    TextMessageEngine *textMessages = server->engine()->textMessageEngine();
    TextMessage textMessage = textMessages->findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        return ResponseError(notFoundText(textMessageId));
    // The change works on a local copy, so nothing is stored until updateTextMessage. The
    // modification mark has to be set before that call to be part of the same write; a change
    // function therefore need not set it itself.
    change(textMessage);
    textMessage.markModifiedBy(userId);
    textMessages->updateTextMessage(textMessage);
    // A default-built ResponseError stands for success, which is what callers compare against or
    // pass on to their response.
    return ResponseError();
}

} // namespace

void TypingStateBroadcastHandler::handle(const TypingStateBroadcast &message, TolvarServer *server,
                                         UserSession *session, Connection *)
{
    // The user id inside the message is the client's own claim; the session holds the id the
    // server knows. They must agree before the message is relayed, because the recipients get it
    // unaltered and see that id as the one typing.
    if (message.userId() != session->userId())
        return;
    ConnectionList recipients = server->connectionSelector().byRoomId(message.roomId());
    // Removal goes by session and not by user: the session that sent the state gets no echo, while
    // the same user's other devices still learn of it.
    recipients.removeAllByUserSessionId(session->userSessionId());
    recipients.sendToClients(message);
}

// Checks the parent, creates the message, then reads it back before reporting success. The two
// lookups guard different things: the first that a reply has a proper parent, the second that the
// insert took place.
CreateTextMessageResponse CreateTextMessageRequestHandler::handle(const CreateTextMessageRequest &request,
                                                                  qint64 userId, TolvarServer *server)
{
    TextMessageEngine *textMessages = server->engine()->textMessageEngine();
    const qint64 parentId = request.parentTextMessageId();
    // The engine stores the parent unchecked, and a reply hung under a
    // message of another room would be deleted with that room's messages.
    if (TextMessage::isInDiscussionByParentId(parentId)) {
        // A parent that is missing, in another room or itself a reply gets the same not-found
        // answer. For a request in room 7 naming parent 40, a message 40 stored in room 9 is
        // refused just as if 40 did not exist. The last condition keeps discussions one level
        // deep.
        const TextMessage parent = textMessages->findTextMessageByTextMessageId(parentId);
        if (parent.isNull() || parent.roomId() != request.roomId() || parent.isInDiscussion())
            return CreateTextMessageResponse(request.requestId(), ResponseError(textMessageNotFoundText(parentId)));
    }
    const qint64 textMessageId = textMessages->createTextMessage(
        userId, request.roomId(), parentId, request.textMessageType(), request.textMarkupType(), request.text(),
        TextMessageProperties::fromByteArray(request.properties()));
    // The engine gives the id also when it refused the insert (a room or
    // author gone meanwhile): no success for a message that is not there.
    if (textMessages->findTextMessageByTextMessageId(textMessageId).isNull())
        return CreateTextMessageResponse(request.requestId(),
                                         ResponseError(QStringLiteral("Cannot create text message in database.")));
    // Success is told by the constructor that takes an id: the client learns here under which id
    // its message was stored.
    return CreateTextMessageResponse(request.requestId(), textMessageId);
}

// Replaces the message's type, markup and text together with a chosen set of properties. The
// request carries a full property block, but it is copied field by field, since taking it whole
// would overwrite what other users' reads and reactions have put into the stored one.
UpdateTextMessageResponse UpdateTextMessageRequestHandler::handle(const UpdateTextMessageRequest &request,
                                                                  qint64 userId, TolvarServer *server)
{
    const qint64 textMessageId = request.textMessageId();
    const ResponseError error = changeTextMessage(
        textMessageId, userId, server, &textMessageNotFoundText, [&request](TextMessage &textMessage) {
            textMessage.setTextMessageType(request.textMessageType());
            textMessage.setTextMarkupType(request.textMarkupType());
            textMessage.setText(request.text());
            // The read state and the reactions are the server's, not the editor's.
            const TextMessageProperties sent = TextMessageProperties::fromByteArray(request.properties());
            // A reference into the copy that changeTextMessage will write back; a copy of the
            // properties here would lose every setter call below.
            TextMessageProperties &properties = textMessage.properties();
            properties.setIssueType(sent.issueType());
            properties.setIssueStatus(sent.issueStatus());
            properties.setDateTimeDuration(sent.dateTimeDuration());
            properties.setIssueAssignees(sent.issueAssignees());
            properties.setPriority(sent.priority());
            properties.setRepliedToTextMessageId(sent.repliedToTextMessageId());
            // The edit time comes from the server's clock, whatever the request's properties hold.
            // The handlers that set a single property do not touch it, so changing a priority does
            // not make a message look edited.
            properties.setLastEditedUtcMillis(QDateTime::currentMSecsSinceEpoch());
        });
    // The response has two forms, one with an error and one with the message id, so the result
    // must be told apart here and cannot be passed on directly as the single-property setters do.
    if (error != ResponseError())
        return UpdateTextMessageResponse(request.requestId(), error);
    return UpdateTextMessageResponse(request.requestId(), textMessageId);
}

DeleteTextMessageResponse DeleteTextMessageRequestHandler::handle(const DeleteTextMessageRequest &request, qint64,
                                                                  TolvarServer *server)
{
    server->engine()->textMessageEngine()->deleteTextMessageByTextMessageId(request.textMessageId());
    return DeleteTextMessageResponse(request.requestId(), ResponseError());
}

// Walks the room's members and not the named users, so an id that is no member is passed over
// without an error. With users 5, 5 and 9 named and members 5 and 6, only user 5 is nudged, and
// once. An empty list nudges nobody. The requester is not left out if named.
SendNudgeResponse SendNudgeRequestHandler::handle(const SendNudgeRequest &request, qint64 userId, TolvarServer *server)
{
    const QVector<qint64> &named = request.userIds();
    const ConnectionSelector selector = server->connectionSelector();
    const NudgeEvent nudge(request.roomId(), userId);
    for (qint64 memberId : server->engine()->userToRoomRelationEngine()->userIdsByRoomId(request.roomId())) {
        if (named.contains(memberId))
            selector.byUserId(memberId).sendToClients(nudge);
    }
    return SendNudgeResponse(request.requestId(), ResponseError());
}

// Turns the two parallel lists into one map from message id to read time and hands it to the
// engine in a single call. An empty list of times means "read now" for all the ids.
SetTextMessagesReadTimestampsResponse
SetTextMessagesReadTimestampsRequestHandler::handle(const SetTextMessagesReadTimestampsRequest &request, qint64 userId,
                                                    TolvarServer *server)
{
    // Taken once, so that all messages of one request share the same upper bound and the same
    // default time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QVector<qint64> &ids = request.textMessageIds();
    const QVector<qint64> &stamps = request.readTimestamps();
    // Lists that do not pair up are answered as the clients expect, unchanged.
    if (!stamps.isEmpty() && stamps.size() != ids.size())
        return SetTextMessagesReadTimestampsResponse(request.requestId(), ResponseError());
    QMap<qint64, qint64> readUtcMillis;
    // The upper bound is applied first and the lower one last: a time of 0 becomes
    // EarliestReadUtcMillis, 1658610000000, and a time ahead of the server's clock becomes now. If
    // an id is listed twice, its later entry replaces the earlier one in the map.
    for (int i = 0; i < ids.size(); ++i)
        readUtcMillis.insert(ids.at(i),
                             stamps.isEmpty() ? now : std::max(std::min(stamps.at(i), now), EarliestReadUtcMillis));
    server->engine()->textMessageEngine()->setTextMessagesReadTimestamps(userId, readUtcMillis);
    return SetTextMessagesReadTimestampsResponse(request.requestId(), ResponseError());
}

SetIssueAssigneesResponse SetIssueAssigneesRequestHandler::handle(const SetIssueAssigneesRequest &request,
                                                                  qint64 userId, TolvarServer *server)
{
    return SetIssueAssigneesResponse(request.requestId(),
                                     changeTextMessage(request.textMessageId(), userId, server,
                                                       &textMessageNotFoundText, [&request](TextMessage &textMessage) {
                                                           // The request's list takes the place of the stored
                                                           // one as a whole; a client that wants to add an
                                                           // assignee must send the present ones too.
                                                           textMessage.properties().setIssueAssignees(
                                                               request.issueAssigneesUserIds());
                                                       }));
}

// Does its own lookup and write in place of changeTextMessage, because that would mark the message
// modified by the requester and so disturb who counts as having read it. Only the last-modified
// time is moved on.
SetTextMessageUserReactionResponse
SetTextMessageUserReactionRequestHandler::handle(const SetTextMessageUserReactionRequest &request, qint64 userId,
                                                 TolvarServer *server)
{
    TextMessageEngine *textMessages = server->engine()->textMessageEngine();
    TextMessage textMessage = textMessages->findTextMessageByTextMessageId(request.textMessageId());
    if (textMessage.isNull())
        return SetTextMessageUserReactionResponse(request.requestId(),
                                                  ResponseError(textMessageNotFoundText(request.textMessageId())));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The reaction is kept under the requester's id, and its time is the same value as the
    // message's new last-modified time.
    textMessage.properties().userReactions().setUserReaction(userId, request.reactionUnicodeText(), now);
    textMessage.setLastModifiedUtcMillis(now);
    textMessages->updateTextMessage(textMessage);
    return SetTextMessageUserReactionResponse(request.requestId(), ResponseError());
}

SetTextMessageTypeResponse SetTextMessageTypeRequestHandler::handle(const SetTextMessageTypeRequest &request,
                                                                    qint64 userId, TolvarServer *server)
{
    return SetTextMessageTypeResponse(
        request.requestId(),
        changeTextMessage(request.textMessageId(), userId, server, &textMessageNotFoundTextWithoutPeriod,
                          [&request, userId](TextMessage &textMessage) {
                              // Two types bring a default with them. An issue is assigned to the
                              // requester alone, replacing the assignees held before, even if the
                              // message was an issue already. A meeting starts now and lasts
                              // 1800000 ms, 30 minutes. For the other types the properties stay as
                              // they are, so fields of a former type are kept.
                              const TextMessageType type = request.textMessageType();
                              textMessage.setTextMessageType(type);
                              if (type == TextMessageType::Issue)
                                  textMessage.properties().setIssueAssignees({userId});
                              else if (type == TextMessageType::Meeting)
                                  textMessage.properties().setDateTimeDuration(
                                      DateTimeDuration(QDateTime::currentMSecsSinceEpoch(), NewMeetingDurationMs));
                          }));
}

SetTextMessagePriorityResponse
SetTextMessagePriorityRequestHandler::handle(const SetTextMessagePriorityRequest &request, qint64 userId,
                                             TolvarServer *server)
{
    return SetTextMessagePriorityResponse(
        request.requestId(),
        changeTextMessage(request.textMessageId(), userId, server, &textMessageNotFoundTextWithoutPeriod,
                          [&request](TextMessage &textMessage) {
                              // Priority is a property of any message here: the type is neither
                              // looked at nor changed.
                              textMessage.properties().setPriority(request.textMessagePriority());
                          }));
}

SetIssueTypeResponse SetIssueTypeRequestHandler::handle(const SetIssueTypeRequest &request, qint64 userId,
                                                        TolvarServer *server)
{
    return SetIssueTypeResponse(request.requestId(),
                                changeTextMessage(request.textMessageId(), userId, server,
                                                  &textMessageNotFoundTextWithoutPeriod,
                                                  [&request](TextMessage &textMessage) {
                                                      // Sets the property alone. Turning a message into an
                                                      // issue is the work of
                                                      // SetTextMessageTypeRequestHandler, which also gives
                                                      // it an assignee.
                                                      textMessage.properties().setIssueType(request.issueType());
                                                  }));
}

SetIssueStatusResponse SetIssueStatusRequestHandler::handle(const SetIssueStatusRequest &request, qint64 userId,
                                                            TolvarServer *server)
{
    return SetIssueStatusResponse(request.requestId(),
                                  changeTextMessage(request.textMessageId(), userId, server,
                                                    &textMessageNotFoundTextWithoutPeriod,
                                                    [&request](TextMessage &textMessage) {
                                                        // Independent of the issue type: the two are set by
                                                        // separate requests, and each leaves the other's
                                                        // value in place.
                                                        textMessage.properties().setIssueStatus(request.issueStatus());
                                                    }));
}

SetMeetingDateTimeDurationResponse
SetMeetingDateTimeDurationRequestHandler::handle(const SetMeetingDateTimeDurationRequest &request, qint64 userId,
                                                 TolvarServer *server)
{
    return SetMeetingDateTimeDurationResponse(
        request.requestId(),
        changeTextMessage(request.textMessageId(), userId, server, &textMessageNotFoundTextWithoutPeriod,
                          [&request](TextMessage &textMessage) {
                              // Replaces the half-hour default that a message gets when it is
                              // turned into a meeting, start and length together.
                              textMessage.properties().setDateTimeDuration(request.meetingDateTimeDuration());
                          }));
}

BroadcastTextMessageResponse BroadcastTextMessageRequestHandler::handle(const BroadcastTextMessageRequest &request,
                                                                        qint64, TolvarServer *)
{
    return BroadcastTextMessageResponse(request.requestId(), ResponseError());
}

ClearChatHistoryResponse ClearChatHistoryRequestHandler::handle(const ClearChatHistoryRequest &request, qint64,
                                                                TolvarServer *server)
{
    const qint64 roomId = request.roomId();
    // Room id and range are worked out now and captured by value, since the request is only a
    // reference that need not live until the timer fires. The engine is fetched through the server
    // inside the timer's function, at the time of the clearing.
    const TimeRange range = request.toLocalTimeTopLevelTextMessageCreatedTimeRange();
    // The server as context: no clearing after it is gone.
    QTimer::singleShot(ClearChatHistoryDelayMs, server,
                       [server, roomId, range] { server->engine()->roomEngine()->clearChatHistory(roomId, range); });
    return ClearChatHistoryResponse(request.requestId(), ResponseError());
}

} // namespace network_message_processor_impl
