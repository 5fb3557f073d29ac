/*
 * Chains the populators by signal: the slot that hears one step's done starts the next, so control
 * returns to the event loop while a step works.
 */
#include "initial_data_filler/impl/initial_test_data_filler.h"

#include "initial_data_filler/impl/test_data_populators.h"

#include <QDebug>

namespace initial_data_filler_impl {

InitialTestDataFiller::InitialTestDataFiller(TestDataFillerContext *context)
    : QObject(nullptr)
    , m_context(context)
{
}

// Connects before starting, because a populator with nothing to do emits done inside its start
// call. The populator deletes itself, so no pointer is kept here.
template <class Populator>
void InitialTestDataFiller::run(void (InitialTestDataFiller::*onDone)())
{
    auto *populator = new Populator(m_context);
    connect(populator, &TestDataPopulator::done, this, onDone);
    populator->startAndDeleteLaterWhenDone();
}

void InitialTestDataFiller::start()
{
    run<UserPopulator>(&InitialTestDataFiller::onUserPopulatorDone);
}

void InitialTestDataFiller::onUserPopulatorDone()
{
    run<PrivateRoomPopulator>(&InitialTestDataFiller::onPrivateRoomPopulatorDone);
}

void InitialTestDataFiller::onPrivateRoomPopulatorDone()
{
    run<PublicRoomPopulator>(&InitialTestDataFiller::onPublicRoomPopulatorDone);
}

void InitialTestDataFiller::onPublicRoomPopulatorDone()
{
    run<TextMessagePopulator>(&InitialTestDataFiller::onTextMessagePopulatorDone);
}

void InitialTestDataFiller::onTextMessagePopulatorDone()
{
    qDebug() << "Done.";
}

} // namespace initial_data_filler_impl
