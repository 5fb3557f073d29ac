#include "initial_data_filler/impl/test_data_populators.h"

namespace initial_data_filler_impl {

TestDataPopulator::TestDataPopulator(TestDataFillerContext *context)
    : QObject(nullptr)
    , m_context(context)
{
}

void TestDataPopulator::startAndDeleteLaterWhenDone()
{
    emit done();
    deleteLater();
}

} // namespace initial_data_filler_impl
