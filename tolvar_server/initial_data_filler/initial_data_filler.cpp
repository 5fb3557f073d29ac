/*
 * Seeds an empty database by one of two routes: the initial accounts, made before fill returns, or
 * a generated data set whose filler is only started here and goes on working afterwards.
 */
#include "initial_data_filler/initial_data_filler.h"

#include "engine/engine.h"
#include "engine/user_engine.h"
#include "initial_data_filler/impl/initial_accounts_creator.h"
#include "initial_data_filler/impl/initial_test_data_filler.h"
#include "initial_data_filler/impl/test_data_filler_context.h"

#include <QCoreApplication>

bool InitialDataFiller::fill(const QString &testDataDir, bool isCloudModeEnabled, Engine *engine,
                             const TolvarServerSettings &settings)
{
    if (!engine->userEngine()->selectAllUsers().isEmpty())
        return true;
    if (!testDataDir.isEmpty()) {
        // Both live until the program ends, when the application deletes them.
        auto *context = new initial_data_filler_impl::TestDataFillerContext(testDataDir, engine);
        // The context has no parent yet at this point, so a failure has to delete it by hand.
        if (!context->resolvePasswords(settings)) {
            delete context;
            return false;
        }
        auto *filler = new initial_data_filler_impl::InitialTestDataFiller(context);
        filler->setParent(QCoreApplication::instance());
        // The filler owns the context from here on, so deleting the filler deletes both.
        context->setParent(filler);
        filler->start();
        return true;
    }
    return initial_data_filler_impl::InitialAccountsCreator(engine, isCloudModeEnabled, settings).create();
}
