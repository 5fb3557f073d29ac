/*
 * Checks the permission rules for creating, uploading, downloading, renaming and deleting
 * attachments, one table of rows per rule. Qt Test runs each _data() slot before the slot of the
 * same name and then calls that slot once per row. A row gives the requester, the subject, the
 * setups to apply to the fixture, the expected decision and its text. The slot applies the setups,
 * builds the watcher and hands its decision to checkDecision().
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/create_attachment_for_existing_text_message_permission_watcher.h"
#include "permission_watchers/create_attachment_with_new_text_message_permission_watcher.h"
#include "permission_watchers/download_attachment_permission_watcher.h"
#include "permission_watchers/rename_or_delete_attachment_permission_watcher.h"
#include "permission_watchers/upload_attachment_permission_watcher.h"
#include "test_support/test_registry.h"

#include <QTest>
#include <QVector>

using namespace permission_test;

namespace {

const PermissionState D = PermissionState::Denied;
// The same text as RenameOrDeleteAttachmentPermissionWatcher gives; a change there has to be
// repeated here.
const QString NotAttachmentOwner = QStringLiteral("The requester user is not the owner of this attachment");
// Only sending files into the room is left.
const RoomPermissions SendFilesOnly = roomLayer({{AttachInMainThread, D}, {AttachInDiscussion, D}});

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end, after the class is complete.
class AttachmentRulesTest : public MessageSuite {
    Q_OBJECT

    // The columns of a rule whose subject is one attachment or text message.
    static void addSubjectColumns()
    {
        // The values of a row follow this order, and their types must be those named here, or Qt
        // Test stops with an assertion.
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("subject");
        addDecisionColumns();
    }
    // Fits a watcher whose constructor takes the subject id, the requester id and the engine, in
    // this order. Both ids are qint64, so swapping them would compile and test the wrong user.
    template <class Watcher>
    void checkSubjectRule()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, subject);
        QFETCH(Setups, setups);
        // The setups come before the watcher is built, because a watcher such as
        // RenameOrDeleteAttachmentPermissionWatcher computes its answer in the constructor.
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(subject, requester, m_fixture.engine())));
    }

private slots:
    void createAttachmentWithNewTextMessage_data()
    {
        QTest::addColumn<qint64>("requester");
        // The place is a column of its own, as no message exists yet to tell it.
        QTest::addColumn<bool>("isInDiscussion");
        addDecisionColumns();
        QTest::newRow("member") << Member << false << Setups {} << true << "";
        QTest::newRow("outsider") << Outsider << false << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        QTest::newRow("sending files denied")
            << Member << false << Setups {specific(PublicRoom, roomLayer({{SendFilesInMainThread, D}}))} << false << "";
        // This row and the next deny the same flag and differ in the place alone: the discussion
        // is refused, the main thread passes.
        QTest::newRow("discussion, denied there")
            << Member << true << Setups {specific(PublicRoom, roomLayer({{SendFilesInDiscussion, D}}))} << false << "";
        QTest::newRow("main thread, denied in discussion")
            << Member << false << Setups {specific(PublicRoom, roomLayer({{SendFilesInDiscussion, D}}))} << true << "";
    }
    void createAttachmentWithNewTextMessage()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, isInDiscussion);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(CreateAttachmentWithNewTextMessagePermissionWatcher(PublicRoom, isInDiscussion, requester,
                                                                                 m_fixture.engine())));
    }

    void createAttachmentForExistingTextMessage_data()
    {
        addSubjectColumns();
        QTest::newRow("missing") << Author << MissingMessage << Setups {} << false
                                 << textMessageNotFoundText(MissingMessage);
        QTest::newRow("outsider") << Outsider << MainMessage << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        QTest::newRow("admin") << ActiveAdmin << OtherMessage << Setups {} << true << "";
        QTest::newRow("moderator") << Moderator << OtherMessage << Setups {} << true << "";
        QTest::newRow("other member") << OtherMember << MainMessage << Setups {} << false
                                      << "Requester is not the owner of this text message";
        QTest::newRow("author") << Author << DiscussionMessage << Setups {} << true << "";
        // The author is refused here for want of the edit right, with a text; in the next row the
        // attach right is what is missing and the text is empty.
        QTest::newRow("author, edit denied")
            << Author << MainMessage << Setups {specific(PublicRoom, roomLayer({{EditInMainThread, D}}))} << false
            << "Since there is no permission to update a text message, there is no permission to add an attachment "
               "to it.";
        QTest::newRow("author, attaching denied")
            << Author << DiscussionMessage << Setups {specific(PublicRoom, roomLayer({{AttachInDiscussion, D}}))}
            << false << "";
    }
    void createAttachmentForExistingTextMessage()
    {
        checkSubjectRule<CreateAttachmentForExistingTextMessagePermissionWatcher>();
    }

    void uploadAttachment_data()
    {
        addSubjectColumns();
        QTest::newRow("missing") << Author << MissingAttachment << Setups {} << false
                                 << attachmentNotFoundText(MissingAttachment);
        QTest::newRow("author") << Author << MainAttachment << Setups {} << true << "";
        // Both attach flags are denied, yet the upload passes, so the right to send files is
        // enough for the author. The next row denies both rights for the main thread and is
        // refused.
        QTest::newRow("author, sending files only")
            << Author << DiscussionAttachment << Setups {specific(PublicRoom, SendFilesOnly)} << true << "";
        QTest::newRow("author, no file right")
            << Author << MainAttachment
            << Setups {specific(PublicRoom, roomLayer({{AttachInMainThread, D}, {SendFilesInMainThread, D}}))} << false
            << "";
        // Another member's file is not his to write, whatever his rights.
        QTest::newRow("other member with the send-files right")
            << OtherMember << MainAttachment << Setups {specific(PublicRoom, SendFilesOnly)} << false
            << NotAttachmentOwner;
        // The outsider gets the ownership text and not the missing-relation one, unlike in the
        // rules for creating attachments.
        QTest::newRow("outsider") << Outsider << MainAttachment << Setups {} << false << NotAttachmentOwner;
        QTest::newRow("moderator") << Moderator << OtherAttachment << Setups {} << true << "";
        QTest::newRow("admin") << ActiveAdmin << OtherAttachment << Setups {} << true << "";
        // A suspended administrator does not count as an active one and falls through to the
        // ownership check.
        QTest::newRow("suspended admin") << SuspendedAdmin << MainAttachment << Setups {} << false
                                         << NotAttachmentOwner;
    }
    void uploadAttachment() { checkSubjectRule<UploadAttachmentPermissionWatcher>(); }

    void downloadAttachment_data()
    {
        QTest::addColumn<qint64>("requester");
        // This rule takes a list of attachments, so it cannot use addSubjectColumns() or
        // checkSubjectRule().
        QTest::addColumn<QVector<qint64>>("attachmentIds");
        addDecisionColumns();
        const QVector<qint64> one {MainAttachment};
        // An empty flag list with D as the default denies all flags, so membership alone has to be
        // enough.
        QTest::newRow("member, no rights")
            << OtherMember << one << Setups {specific(PublicRoom, roomLayer({}, D))} << true << "";
        QTest::newRow("outsider") << Outsider << one << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // The administrator role does not replace membership for a download.
        QTest::newRow("admin, no member") << ActiveAdmin << one << Setups {leaves(ActiveAdmin, PublicRoom)} << false
                                          << userToRoomRelationNotFoundText(ActiveAdmin, PublicRoom);
        QTest::newRow("several") << Member << QVector<qint64> {MainAttachment, OtherAttachment, DiscussionAttachment}
                                 << Setups {} << true << "";
        // Two ids are missing and the expected text names the first, so the order of the list
        // matters.
        QTest::newRow("stops at the first missing")
            << Member << QVector<qint64> {MainAttachment, MissingAttachment, MissingAttachment + 1} << Setups {}
            << false << attachmentNotFoundText(MissingAttachment);
        // With no id there is nothing to refuse, so even an outsider passes.
        QTest::newRow("none") << Outsider << QVector<qint64>() << Setups {} << true << "";
    }
    void downloadAttachment()
    {
        QFETCH(qint64, requester);
        QFETCH(QVector<qint64>, attachmentIds);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(DownloadAttachmentPermissionWatcher(attachmentIds, requester, m_fixture.engine())));
    }

    void renameOrDeleteAttachment_data()
    {
        addSubjectColumns();
        // A moderator would pass by his role, so this row shows that the missing attachment is
        // noticed first.
        QTest::newRow("missing") << Moderator << MissingAttachment << Setups {} << false
                                 << attachmentNotFoundText(MissingAttachment);
        QTest::newRow("moderator") << Moderator << MainAttachment << Setups {} << true << "";
        QTest::newRow("admin") << ActiveAdmin << OtherAttachment << Setups {} << true << "";
        QTest::newRow("author") << Author << DiscussionAttachment << Setups {} << true << "";
        // The attachment belongs to a discussion, so the discussion flag is the one that counts,
        // and authorship does not outweigh it.
        QTest::newRow("author, attaching denied")
            << Author << DiscussionAttachment << Setups {specific(PublicRoom, roomLayer({{AttachInDiscussion, D}}))}
            << false << "";
        QTest::newRow("other member") << OtherMember << MainAttachment << Setups {} << false << NotAttachmentOwner;
    }
    void renameOrDeleteAttachment() { checkSubjectRule<RenameOrDeleteAttachmentPermissionWatcher>(); }
};

TOLVAR_TEST_CLASS(AttachmentRulesTest)

#include "tst_attachment_rules.moc"
