#pragma once

#include "initial_data_filler/impl/test_data_filler_config.h"

#include <QDir>
#include <QObject>

class Engine;

namespace initial_data_filler_impl {

// What the test-data steps share: the folder, the engine and the amounts.
class TestDataFillerContext : public QObject {
    Q_OBJECT

public:
    // Ends the process with exit code 1 when the folder does not exist or
    // its configuration cannot be read.
    TestDataFillerContext(const QString &testDataDir, Engine *engine);

    QDir m_testDataDir;
    Engine *m_engine;
    TestDataFillerConfig m_config;
};

} // namespace initial_data_filler_impl
