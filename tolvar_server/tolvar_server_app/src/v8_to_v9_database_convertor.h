#pragma once

#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/user_properties.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlQuery;

// Turns a schema-8 database of the storage folder into a schema-9 file once,
// at start-up, before the storage opens the folder. The schema-8 file is only
// read. The new file is built under a temporary name and renamed when it is
// complete, so a process that dies mid-way never leaves a file that the next
// start would take for a finished conversion.
class V8ToV9DatabaseConvertor {
public:
    static constexpr char V8FileName[] = "tolvar_server_database_v8.db";
    static constexpr char V9FileName[] = "tolvar_server_database_v9.db";
    // The file the conversion writes until it has committed.
    static constexpr char ConvertingFileName[] = "tolvar_server_database_v9.db.converting";

    // True when there was nothing to convert (no folder, no schema-8 file, or
    // a schema-9 file already there, which is never touched) or the
    // conversion succeeded; false after a critical log line when it failed,
    // and then nothing of the attempt is left.
    bool tryToConvertIfNotExists(const QString &storageDirectory);

    // The readers of the schema-8 blobs. They never fail: a malformed entry is
    // one warning and is skipped; what was not read keeps its default.
    static UserProperties userPropsFromSerializedProfileFields(const QByteArray &serializedProfileFields);
    static void processSerializedTextMessageMetadata(const QByteArray &serializedMetadata,
                                                     TextMessageType *textMessageType,
                                                     TextMessageProperties *textMessageProperties);
    static void processSerializedTextMessageMetadataProperties(const QByteArray &serializedProperties,
                                                               TextMessageProperties *textMessageProperties);

private:
    // Binds the schema-9 values of the current schema-8 row; false leaves the
    // row out.
    using RowBinder = std::function<bool(const QSqlQuery &select, QSqlQuery *insert)>;

    void createTables();
    void convertTables();
    void convertIdCounterTable();
    void convertRoomTable();
    void convertUserTable();
    void convertUserToRoomRelationTable();
    void convertUserPictureTable();
    void convertTextMessageTable();
    void convertAttachmentTable();
    void convertAttachmentDownloadTaskTable();
    void convertAttachmentUploadTaskTable();
    void convertLocalDataItemTable();
    void convertServerPropertyTable();
    void closeDatabases();
    void execOrThrow(const QString &statement);
    // One SELECT pass over the schema-8 table and one prepared INSERT per row.
    void copyTable(const QString &table, const QString &select, const QString &insert, const RowBinder &bindRow);

    QSqlDatabase m_v8Database;
    QSqlDatabase m_v9Database;
};
