#pragma once

#include <QString>

// A four-number program version, most significant first.
class Version {
public:
    // The null version: all four numbers 0.
    Version() = default;
    Version(int first, int second, int third, int fourth);

    // Up to four dot-separated decimal numbers, missing ones count as 0
    // ("5.1" is 5.1.0.0). Null, with a critical log line, otherwise.
    static Version fromString(const QString &text);

    bool isNull() const { return m_isNull; }
    int first() const { return m_first; }
    int second() const { return m_second; }
    int third() const { return m_third; }
    int fourth() const { return m_fourth; }

    // "1.2.3" for 1.2.3.4.
    QString toThreeNumberString() const;
    // "1.2.3.4"; a null version prints "0.0.0.0".
    QString toString() const;

    bool operator==(const Version &other) const;
    bool operator!=(const Version &other) const { return !(*this == other); }

private:
    bool m_isNull = true;
    int m_first = 0;
    int m_second = 0;
    int m_third = 0;
    int m_fourth = 0;
};
