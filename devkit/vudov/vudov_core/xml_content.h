#pragma once

#include <QString>
#include <QVector>

// Indented XML text built in memory, one element at a time. A start tag is
// written when the element gets its first child or text, so an element that
// stays empty becomes one empty-element tag. Lines end in "\r\n" and are
// indented by tabs, one per enclosing element. Names are written unchanged;
// text values are escaped.
class XmlContent {
public:
    struct TagEntry {
        QString m_name;
        bool m_startTagWritten = false;
    };

    XmlContent() = default;

    void openTag(const QString &name);
    void addTextTag(const QString &name, const QString &value);
    // Closes the innermost open element; with none open logs "All tags
    // already closed" at critical level and writes nothing.
    void closeTag();
    // Text lines inside the current element, one tab deeper than it.
    void addText(const QString &text);

    // Everything written so far; open elements have no end tags yet.
    QString m_content;
    QVector<TagEntry> m_tags;

private:
    void writePendingStartTag();
};
