#pragma once

#include <QObject>

namespace initial_data_filler_impl {

class TestDataFillerContext;

// One step of the generated test data set. Deletes itself after done.
//
// Stand-ins: the steps that make users, private rooms, public rooms and
// text messages come with the test-data populators; until then each step
// is done at once and adds nothing.
class TestDataPopulator : public QObject {
    Q_OBJECT

public:
    explicit TestDataPopulator(TestDataFillerContext *context);

    void startAndDeleteLaterWhenDone();

signals:
    void done();

protected:
    TestDataFillerContext *m_context;
};

class UserPopulator : public TestDataPopulator {
    Q_OBJECT
    using TestDataPopulator::TestDataPopulator;
};

class PrivateRoomPopulator : public TestDataPopulator {
    Q_OBJECT
    using TestDataPopulator::TestDataPopulator;
};

class PublicRoomPopulator : public TestDataPopulator {
    Q_OBJECT
    using TestDataPopulator::TestDataPopulator;
};

class TextMessagePopulator : public TestDataPopulator {
    Q_OBJECT
    using TestDataPopulator::TestDataPopulator;
};

} // namespace initial_data_filler_impl
