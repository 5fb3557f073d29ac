#pragma once

// Lets a plain QCOMPARE print both sides of a record: a value whose type has a
// `QString toString() const` member, and for which QTest has no text of its own,
// is printed through that member when the comparison fails.
//
// Why QCOMPARE is redefined rather than QTest::toString overloaded: QTest's
// catch-all `template <class T> char *toString(const T &)` is as specialized as
// any generic overload can be, so the call inside QTest::qCompare becomes
// ambiguous for every type. Redefining QCOMPARE to go through
// test_support::qCompare keeps every other comparison exactly as QTest does it
// (they are handed on to QTest::qCompare unchanged) and is included by every
// test through test_registry.h.

#include <QByteArray>
#include <QString>
#include <QTest>

#include <type_traits>
#include <utility>

namespace test_support {

template <class T, class = void>
struct HasToStringMember : std::false_type {
};

template <class T>
struct HasToStringMember<T,
                         std::enable_if_t<std::is_same<decltype(std::declval<const T &>().toString()), QString>::value>>
    : std::true_type {
};

template <class T, class = void>
struct HasEqualityOperator : std::false_type {
};

template <class T>
struct HasEqualityOperator<T, std::enable_if_t<std::is_convertible<
                                  decltype(std::declval<const T &>() == std::declval<const T &>()), bool>::value>>
    : std::true_type {
};

// QTest's own text for the value, or nullptr when QTest has none.
template <class T>
char *qtestText(const T &value)
{
    using QTest::toString; // with any overload found beside the type
    return toString(value);
}

// What a failed QCOMPARE prints for a value of a type with a toString() member:
// QTest's own text where it has one (QDateTime, QUrl, QVariant...), else the
// member's text in full.
template <class T>
char *comparedText(const T &value)
{
    if (char *text = qtestText(value))
        return text;
    return qstrdup(value.toString().toUtf8().constData());
}

// QCOMPARE's entry. Two values of one type with a toString() member are
// compared by operator== (by their text form where the type has none) and
// printed as comparedText says; everything else goes to QTest::qCompare. QTest
// has no comparison of its own for any type with a toString() member.
template <class Actual, class Expected>
bool qCompare(const Actual &actual, const Expected &expected, const char *actualExpression,
              const char *expectedExpression, const char *file, int line)
{
    if constexpr (std::is_same<Actual, Expected>::value && HasToStringMember<Actual>::value) {
        bool same = false;
        if constexpr (HasEqualityOperator<Actual>::value)
            same = actual == expected;
        else
            same = actual.toString() == expected.toString();
        return QTest::compare_helper(same, "Compared values are not the same", comparedText(actual),
                                     comparedText(expected), actualExpression, expectedExpression, file, line);
    } else {
        return QTest::qCompare(actual, expected, actualExpression, expectedExpression, file, line);
    }
}

} // namespace test_support

#undef QCOMPARE
#define QCOMPARE(actual, expected) \
    do { \
        if (!test_support::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) \
            return; \
    } while (false)
