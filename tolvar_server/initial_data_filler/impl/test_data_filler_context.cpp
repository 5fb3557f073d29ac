#include "initial_data_filler/impl/test_data_filler_context.h"

#include <QDebug>

#include <cstdlib>

namespace initial_data_filler_impl {

TestDataFillerContext::TestDataFillerContext(const QString &testDataDir, Engine *engine)
    : QObject(nullptr)
    , m_testDataDir(testDataDir)
    , m_engine(engine)
{
    if (!m_testDataDir.exists()) {
        qCritical() << "Test data dir not found:" << m_testDataDir.absolutePath();
        std::exit(1);
    }
    m_config = TestDataFillerConfig::fromJsonConfigFile(
        m_testDataDir.filePath(QString::fromLatin1(TestDataFillerConfig::FileName)));
}

} // namespace initial_data_filler_impl
