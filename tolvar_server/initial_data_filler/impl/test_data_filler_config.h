#pragma once

#include <QString>

namespace initial_data_filler_impl {

// The amounts of a generated test data set, from
// "test_data_filler_config.json" in the test-data folder.
class TestDataFillerConfig {
public:
    static constexpr char FileName[] = "test_data_filler_config.json";

    // Ends the process with exit code 1 when the file cannot be read or is
    // no JSON. A missing key, or a value that is no whole number, gives 0.
    static TestDataFillerConfig fromJsonConfigFile(const QString &path);

    QString toString() const;

    bool m_isNull = true;
    int m_totalNumberOfUsers = 0;
    int m_minUsersInPublicRoom = 0;
    int m_maxUsersInPublicRoom = 0;
    int m_numberOfPrivateRoomsPerUser = 0;
    int m_totalNumberOfPublicRooms = 0;
    int m_totalNumberOfTextMessages = 0;
};

} // namespace initial_data_filler_impl
