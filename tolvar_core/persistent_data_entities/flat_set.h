#pragma once

#include <QVector>

#include <algorithm>
#include <initializer_list>

// A sorted set kept in one vector: ascending, no value twice. Cheap to copy
// (the vector is implicitly shared) and written by the byte forms as the plain
// vector. Inserting a value above the current maximum, the common case for
// growing ids, appends without a search.
template <typename T>
class FlatSet {
public:
    using const_iterator = typename QVector<T>::const_iterator;

    FlatSet() = default;
    FlatSet(const FlatSet &) = default;
    FlatSet(FlatSet &&) noexcept = default;
    FlatSet &operator=(const FlatSet &) = default;
    FlatSet &operator=(FlatSet &&) noexcept = default;

    // Copies the values and brings them into set form.
    explicit FlatSet(const QVector<T> &values)
        : m_values(values)
    {
        normalize();
    }
    FlatSet(std::initializer_list<T> values)
        : m_values(values)
    {
        normalize();
    }

    // Sorts ascending and drops repeated values.
    void normalize()
    {
        std::sort(m_values.begin(), m_values.end());
        m_values.erase(std::unique(m_values.begin(), m_values.end()), m_values.end());
    }

    // The first position in [begin, end) whose value is not less than value;
    // end when every value is less. The range must be sorted.
    template <typename Iterator>
    static Iterator lowerBound(Iterator begin, Iterator end, const T &value)
    {
        auto count = end - begin;
        while (count > 0) {
            const auto half = count / 2;
            Iterator middle = begin + half;
            if (*middle < value) {
                begin = middle + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return begin;
    }

    void insert(const T &value)
    {
        if (m_values.isEmpty() || m_values.constLast() < value) {
            m_values.append(value);
            return;
        }
        if (m_values.constLast() == value)
            return;
        const auto position = lowerBound(m_values.cbegin(), m_values.cend(), value);
        if (position != m_values.cend() && *position == value)
            return;
        m_values.insert(int(position - m_values.cbegin()), value);
    }

    void remove(const T &value)
    {
        const auto position = lowerBound(m_values.cbegin(), m_values.cend(), value);
        if (position == m_values.cend() || !(*position == value))
            return;
        m_values.remove(int(position - m_values.cbegin()));
    }

    bool contains(const T &value) const
    {
        const auto position = lowerBound(m_values.cbegin(), m_values.cend(), value);
        return position != m_values.cend() && *position == value;
    }

    const QVector<T> &vector() const { return m_values; }
    int size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    const_iterator begin() const { return m_values.cbegin(); }
    const_iterator end() const { return m_values.cend(); }

    friend bool operator==(const FlatSet &a, const FlatSet &b) { return a.m_values == b.m_values; }
    friend bool operator!=(const FlatSet &a, const FlatSet &b) { return a.m_values != b.m_values; }

private:
    QVector<T> m_values;
};
