#pragma once

#include <QString>

// One HTTP status code and its reason phrase.
class HttpResponseStatusCode {
public:
    HttpResponseStatusCode(int code = 200)
        : m_value(code)
    {
    }

    int code() const { return m_value; }
    // The phrase of the code, else that of its range (102 to 599); a code
    // outside 100 to 599 is logged and named by its digits.
    QString reasonPhrase() const;

    friend bool operator==(HttpResponseStatusCode a, HttpResponseStatusCode b) { return a.m_value == b.m_value; }
    friend bool operator!=(HttpResponseStatusCode a, HttpResponseStatusCode b) { return a.m_value != b.m_value; }

private:
    int m_value;
};
