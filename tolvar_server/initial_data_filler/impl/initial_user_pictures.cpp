/*
 * Loads the account pictures from the compiled-in resources once and then hands out the same list.
 */
#include "initial_data_filler/impl/initial_user_pictures.h"

#include "vudov_core/file_util.h"

#include <QString>

// Resources of a static library are registered by name, outside any namespace.
static void registerInitialDataFillerResources()
{
    Q_INIT_RESOURCE(initial_data_filler_resources);
}

namespace initial_data_filler_impl {

namespace {

QList<QByteArray> readPictures()
{
    registerInitialDataFillerResources();
    QList<QByteArray> pictures;
    for (const char *name : {"admin", "bob", "alice"}) {
        QByteArray picture;
        // The picture is appended whatever readAll() returns, so that a position in the list keeps
        // matching its account.
        FileUtil::readAll(QStringLiteral(":/initial_data_filler/%1-user-picture.png").arg(QLatin1String(name)),
                          &picture);
        pictures << picture;
    }
    return pictures;
}

} // namespace

const QList<QByteArray> &initialUserPictures()
{
    // C++ initialises a local static once, even when several threads make the first call together.
    static const QList<QByteArray> pictures = readPictures();
    return pictures;
}

} // namespace initial_data_filler_impl
