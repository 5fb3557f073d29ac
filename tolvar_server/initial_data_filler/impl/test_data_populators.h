#pragma once

#include "persistent_data_entities/user_list.h"
#include "vudov_core/file_tree_iterator.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QFile;
class QTextStream;
class QTimer;
class TextMessage;

namespace initial_data_filler_impl {

class TestDataFillerContext;

// One step of the generated test data set: works in small batches from its
// own timer, so that the event loop serves clients in between, and deletes
// itself after done.
class TestDataPopulator : public QObject {
    Q_OBJECT

public:
    explicit TestDataPopulator(TestDataFillerContext *context);

signals:
    void done();

protected:
    // True (logged) when the step runs already.
    bool isStarted() const;
    template <class Step>
    void startTimer(Step *step, void (Step::*slot)(), int intervalMs);
    void finish();

    TestDataFillerContext *m_context;
    QTimer *m_timer = nullptr;
};

// The name, nickname and picture of one generated account, from a picture
// file such as "Jane_Doe.jpg".
struct UserTemplate {
    bool m_isNull = true;
    QString m_userName;
    QString m_nickname;
    QByteArray m_pictureData;
};

class UserPopulator : public TestDataPopulator {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 10;
    static constexpr int BatchSize = 100;

    explicit UserPopulator(TestDataFillerContext *context);

    void startAndDeleteLaterWhenDone();

private slots:
    void createNext100Users();

private:
    UserTemplate nextUserTemplate();
    static UserTemplate userTemplateFromFile(const QFileInfo &file);
    void createUser(const UserTemplate &userTemplate);

    QString m_charactersPath;
    FileTreeIterator m_iterator;
};

class PrivateRoomPopulator : public TestDataPopulator {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 50;
    static constexpr int BatchSize = 100;

    using TestDataPopulator::TestDataPopulator;

    void startAndDeleteLaterWhenDone();

public slots:
    void connectFirstUserToOtherUsers();

private slots:
    void onService();

private:
    UserList m_users;
};

class PublicRoomPopulator : public TestDataPopulator {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 50;
    static constexpr char FirstRoomName[] = "Welcome to Tolvar";
    static constexpr char RoomNamesFile[] = "Public_Room_Names/Public_Room_Names_en.txt";

    using TestDataPopulator::TestDataPopulator;

    void startAndDeleteLaterWhenDone();

private slots:
    void createNextPublicRoom();

private:
    QStringList publicRoomNames() const;
    QStringList readLines(const QString &relativePath) const;
    void createPublicRoom(const QString &name);

    QStringList m_roomNames;
};

// Files of a folder tree ending with ".txt", walked over and over.
class TextFileRing {
public:
    explicit TextFileRing(const QString &folderPath);

    // The next path, the first after the last; empty when there is none.
    QString nextFilePath();

private:
    QStringList m_filePaths;
    int m_cursor = -1;
};

// The non-empty lines of the ".txt" files of a folder, without end.
class EndlessTextIterator {
public:
    static constexpr int MaxTriesPerLine = 10;

    explicit EndlessTextIterator(const QString &folderPath);
    ~EndlessTextIterator();

    // The next non-empty trimmed line; empty when there is no readable file
    // or when MaxTriesPerLine reads found only empty lines.
    QString nextLine();

private:
    void switchToNextTextFile();

    TextFileRing m_ring;
    QScopedPointer<QFile> m_file;
    QScopedPointer<QTextStream> m_stream;
};

class TextMessagePopulator : public TestDataPopulator {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 10;
    static constexpr int BatchSize = 1000;
    static constexpr int MaxRecentTopLevelIds = 100;
    static constexpr int MaxActiveDiscussionIds = 50;

    explicit TextMessagePopulator(TestDataFillerContext *context);
    ~TextMessagePopulator() override;

    void startAndDeleteLaterWhenDone();

    const QHash<qint64, QVector<qint64>> &recentTopLevelTextMessageIds() const
    {
        return m_recentTopLevelTextMessageIds;
    }
    const QHash<qint64, QVector<qint64>> &activeDiscussionIds() const { return m_activeDiscussionIds; }

private slots:
    void createNext1000TextMessages();

private:
    void createNextTextMessage(const QString &text);
    qint64 pickRoomId() const;
    void rememberTopLevelTextMessage(qint64 roomId, qint64 textMessageId);
    qint64 pickParentTextMessageId(qint64 roomId);
    void turnIntoIssue(TextMessage *textMessage);
    QVector<qint64> randomUserIdsOfRoom(qint64 roomId, int min, int max);
    void createAttachments(qint64 textMessageId);

    EndlessTextIterator *m_textIterator = nullptr;
    int m_count = 0;
    QVector<qint64> m_roomIds;
    QHash<qint64, QVector<qint64>> m_recentTopLevelTextMessageIds;
    QHash<qint64, QVector<qint64>> m_activeDiscussionIds;
};

} // namespace initial_data_filler_impl
