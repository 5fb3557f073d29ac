#pragma once

#include <QObject>

namespace initial_data_filler_impl {

class TestDataFillerContext;

// Runs the test-data steps one after the other, each once the previous one
// is done, so that the room steps see every user and the message step
// every room.
class InitialTestDataFiller : public QObject {
    Q_OBJECT

public:
    explicit InitialTestDataFiller(TestDataFillerContext *context);

    void start();

private slots:
    void onUserPopulatorDone();
    void onPrivateRoomPopulatorDone();
    void onPublicRoomPopulatorDone();
    void onTextMessagePopulatorDone();

private:
    template <class Populator>
    void run(void (InitialTestDataFiller::*onDone)());

    TestDataFillerContext *m_context;
};

} // namespace initial_data_filler_impl
