/*
 * Stores the upload and download tasks of attachments in two tables of the same form. TaskTable
 * holds the operations once, as a template over the task and state types, and takes the SQL texts
 * from a TaskStatements constant. Each DAO function builds a short-lived TaskTable from its
 * DaoImplNeeds and the constant of its table, then passes the call on along with its own site.
 * Nothing is kept between calls, and init has to create a table before its other operations can
 * work.
 */
#include "storage/storage_impl/src/impl/attachment_task_dao_impl.h"

#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

namespace {

using storage_impl::DaoImplNeeds;
using storage_impl::QuerySite;

// The statements of one task table: both have the same columns and differ in
// the table name only. Literals, so that the statement cache keys hold.
struct TaskStatements {
    const char *createTable;
    // Placeholders in the order id, path, state; TaskTable::insert binds them so.
    const char *insert;
    // Placeholders in the order path, state, id, as the id stands in the WHERE clause;
    // TaskTable::update binds them so.
    const char *update;
    const char *remove;
    // Must yield the columns in the order id, path, state, which readTask expects; the same goes
    // for selectAll.
    const char *find;
    const char *selectAll;
};

// The entries are matched to the fields by position, and all are plain strings, so one out of
// place would compile and run the wrong statement.
constexpr TaskStatements UploadTaskStatements {
    storage_impl::CreateAttachmentUploadTaskTable,
    "INSERT INTO ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID, FILE_PATH_NAME, STATE ) VALUES (?, ?, ?)",
    "UPDATE ATTACHMENT_UPLOAD_TASK SET FILE_PATH_NAME = ?, STATE = ? WHERE ATTACHMENT_ID = ?",
    "DELETE FROM ATTACHMENT_UPLOAD_TASK WHERE ATTACHMENT_ID = ?",
    "SELECT * FROM ATTACHMENT_UPLOAD_TASK WHERE ATTACHMENT_ID = ?",
    "SELECT * FROM ATTACHMENT_UPLOAD_TASK",
};

constexpr TaskStatements DownloadTaskStatements {
    storage_impl::CreateAttachmentDownloadTaskTable,
    "INSERT INTO ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID, FILE_PATH_NAME, STATE ) VALUES (?, ?, ?)",
    "UPDATE ATTACHMENT_DOWNLOAD_TASK SET FILE_PATH_NAME = ?, STATE = ? WHERE ATTACHMENT_ID = ?",
    "DELETE FROM ATTACHMENT_DOWNLOAD_TASK WHERE ATTACHMENT_ID = ?",
    "SELECT * FROM ATTACHMENT_DOWNLOAD_TASK WHERE ATTACHMENT_ID = ?",
    "SELECT * FROM ATTACHMENT_DOWNLOAD_TASK",
};

// The operations of both tables; the calling DAO function gives the site, so
// that a failure names it.
template <typename Task, typename State>
class TaskTable {
public:
    // Keeps a reference to the statements, not a copy, so they must outlive the object; the two
    // constants above last for the whole run of the program.
    TaskTable(DaoImplNeeds *daoImplNeeds, const TaskStatements &statements)
        : m_daoImplNeeds(daoImplNeeds)
        , m_statements(statements)
    {
    }
    // Turns the current row into a task. Static, so that it can be handed to readOne and readAll
    // as a plain function.
    static Task readTask(const QSqlQuery &query)
    {
        // Columns are taken by position from a SELECT *, so 0, 1 and 2 follow the table
        // definition; a column added ahead of STATE would make this read the wrong one as the
        // state.
        return Task(query.value(0).toLongLong(), query.value(1).toString(), State::fromInt(query.value(2).toInt()));
    }
    void init() { m_daoImplNeeds->execSqlQuery(QString::fromUtf8(m_statements.createTable)); }
    void insert(const Task &task, const QuerySite &site)
    {
        // The state is stored as an int, which readTask turns back with State::fromInt. The
        // attachment id is the caller's: a task is keyed by its attachment and has no id of its
        // own.
        m_daoImplNeeds->run(m_statements.insert, site, task.attachmentId(), task.filePathName(),
                            int(task.state().value()));
    }
    void update(const Task &task, const QuerySite &site)
    {
        // The id goes last here, not first as in insert. For a task not in the table no row
        // matches, and none is created.
        m_daoImplNeeds->run(m_statements.update, site, task.filePathName(), int(task.state().value()),
                            task.attachmentId());
    }
    void remove(qint64 attachmentId, const QuerySite &site)
    {
        // Removes only the task row; the ATTACHMENT row of the same id is not touched.
        m_daoImplNeeds->run(m_statements.remove, site, attachmentId);
    }
    Task find(qint64 attachmentId, const QuerySite &site)
    {
        return m_daoImplNeeds->readOne<Task>(m_statements.find, site, readTask, attachmentId);
    }
    QList<Task> selectAll(const QuerySite &site)
    {
        // No ORDER BY in the statement, so the order of the tasks is not fixed.
        return m_daoImplNeeds->readAll<QList<Task>>(m_statements.selectAll, site, readTask);
    }

private:
    DaoImplNeeds *m_daoImplNeeds;
    const TaskStatements &m_statements;
};

using UploadTasks = TaskTable<AttachmentUploadTask, AttachmentUploadTaskState>;
using DownloadTasks = TaskTable<AttachmentDownloadTask, AttachmentDownloadTaskState>;

} // namespace

storage_impl::AttachmentUploadTaskDaoImpl::AttachmentUploadTaskDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::AttachmentUploadTaskDaoImpl::init()
{
    // Type and statements have to be paired by hand: both constants are of the same type, so
    // UploadTasks with DownloadTaskStatements would compile and work on the wrong table. This
    // holds for each function below.
    UploadTasks(m_daoImplNeeds, UploadTaskStatements).init();
}

void storage_impl::AttachmentUploadTaskDaoImpl::insertAttachmentUploadTask(const AttachmentUploadTask &task)
{
    UploadTasks(m_daoImplNeeds, UploadTaskStatements).insert(task, STORAGE_IMPL_SITE);
}

void storage_impl::AttachmentUploadTaskDaoImpl::updateAttachmentUploadTask(const AttachmentUploadTask &task)
{
    UploadTasks(m_daoImplNeeds, UploadTaskStatements).update(task, STORAGE_IMPL_SITE);
}

void storage_impl::AttachmentUploadTaskDaoImpl::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    UploadTasks(m_daoImplNeeds, UploadTaskStatements).remove(attachmentId, STORAGE_IMPL_SITE);
}

AttachmentUploadTask
storage_impl::AttachmentUploadTaskDaoImpl::findAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    return UploadTasks(m_daoImplNeeds, UploadTaskStatements).find(attachmentId, STORAGE_IMPL_SITE);
}

QList<AttachmentUploadTask> storage_impl::AttachmentUploadTaskDaoImpl::selectAllAttachmentUploadTasks()
{
    return UploadTasks(m_daoImplNeeds, UploadTaskStatements).selectAll(STORAGE_IMPL_SITE);
}

storage_impl::AttachmentDownloadTaskDaoImpl::AttachmentDownloadTaskDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::AttachmentDownloadTaskDaoImpl::init()
{
    // Creates the download table only; the upload table has its own init, so both DAOs need theirs
    // called.
    DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).init();
}

void storage_impl::AttachmentDownloadTaskDaoImpl::insertAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).insert(task, STORAGE_IMPL_SITE);
}

void storage_impl::AttachmentDownloadTaskDaoImpl::updateAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).update(task, STORAGE_IMPL_SITE);
}

void storage_impl::AttachmentDownloadTaskDaoImpl::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).remove(attachmentId, STORAGE_IMPL_SITE);
}

AttachmentDownloadTask
storage_impl::AttachmentDownloadTaskDaoImpl::findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    return DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).find(attachmentId, STORAGE_IMPL_SITE);
}

QList<AttachmentDownloadTask> storage_impl::AttachmentDownloadTaskDaoImpl::selectAllAttachmentDownloadTasks()
{
    // The list is read from the database anew on each call and belongs to the caller.
    return DownloadTasks(m_daoImplNeeds, DownloadTaskStatements).selectAll(STORAGE_IMPL_SITE);
}
