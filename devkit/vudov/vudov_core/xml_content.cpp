/*
 * Writes indented XML by appending to m_content, with m_tags as the stack of open elements.
 * openTag only pushes an entry; its start tag is written when a child or text arrives, and
 * closeTag chooses between an end tag and an empty-element tag by that entry's flag. As openTag
 * first writes the parent's start tag, only the innermost entry can still be unwritten.
 */
#include "vudov_core/xml_content.h"

#include "vudov_core/string_util.h"

#include <QDebug>

namespace {

const QLatin1String LineEnd("\r\n");

// One pass over the source, so the ampersands it adds are not escaped again.
QString escaped(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            result += QLatin1String("&amp;");
            break;
        case '<':
            result += QLatin1String("&lt;");
            break;
        case '>':
            result += QLatin1String("&gt;");
            break;
        case '"':
            result += QLatin1String("&quot;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

void XmlContent::writePendingStartTag()
{
    if (m_tags.isEmpty() || m_tags.last().m_startTagWritten)
        return;
    TagEntry &entry = m_tags.last();
    // The entry is already on the stack, hence the minus 1: the outermost element gets no tab.
    m_content +=
        QString(m_tags.size() - 1, QLatin1Char('\t')) + QLatin1Char('<') + entry.m_name + QLatin1Char('>') + LineEnd;
    entry.m_startTagWritten = true;
}

void XmlContent::openTag(const QString &name)
{
    writePendingStartTag();
    m_tags.append(TagEntry {name, false});
}

void XmlContent::addTextTag(const QString &name, const QString &value)
{
    // The value is escaped here because addText does no escaping of its own.
    addText(QLatin1Char('<') + name + QLatin1Char('>') + escaped(value) + QLatin1String("</") + name
            + QLatin1Char('>'));
}

void XmlContent::addText(const QString &text)
{
    writePendingStartTag();
    const QString indent(m_tags.size(), QLatin1Char('\t'));
    QStringList lines = StringUtil::splitLines(text);
    for (QString &line : lines)
        line.prepend(indent);
    m_content += lines.join(LineEnd) + LineEnd;
}

void XmlContent::closeTag()
{
    if (m_tags.isEmpty()) {
        qCritical() << "All tags already closed";
        return;
    }
    // Removed before the indent is computed, so the end tag lines up with its start tag.
    const TagEntry entry = m_tags.takeLast();
    const QString indent(m_tags.size(), QLatin1Char('\t'));
    if (entry.m_startTagWritten)
        m_content += indent + QLatin1String("</") + entry.m_name + QLatin1Char('>') + LineEnd;
    else
        m_content += indent + QLatin1Char('<') + entry.m_name + QLatin1String("/>") + LineEnd;
}
