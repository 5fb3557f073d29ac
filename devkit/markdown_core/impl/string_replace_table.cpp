/*
 * Stores each replacement in a vector and its position in a hash; apply() then walks the text from
 * mark to mark, looks up each marked stretch and copies the text between hits.
 */
#include "markdown_core/impl/string_replace_table.h"

namespace markdown_engine_impl {

namespace {

// Longer than any placeholder the span parser makes.
constexpr int MaxPlaceholderLength = 64;

} // namespace

const QChar StringReplaceTable::PlaceholderMark = QChar(0xFFFF);

QString StringReplaceTable::placeholder(const QString &name)
{
    return PlaceholderMark + name + PlaceholderMark;
}

void StringReplaceTable::append(const QString &placeholder, const QString &replacement)
{
    // The count before the append is the new pair's position, so this line must come first. A
    // repeated placeholder leads to its newest pair.
    m_indexByPlaceholder.insert(placeholder, m_pairs.count());
    m_pairs.append(qMakePair(placeholder, replacement));
}

QString StringReplaceTable::apply(const QString &text) const
{
    int start = text.indexOf(PlaceholderMark);
    if (start < 0 || m_pairs.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    int copied = 0;
    while (start >= 0) {
        const int end = text.indexOf(PlaceholderMark, start + 1);
        if (end < 0)
            break;
        // Marks far apart skip the lookup, which would copy and hash all the text between them.
        if (end - start < MaxPlaceholderLength) {
            const auto found = m_indexByPlaceholder.constFind(text.mid(start, end - start + 1));
            if (found != m_indexByPlaceholder.constEnd()) {
                result += QStringView(text).mid(copied, start - copied);
                result += m_pairs.at(found.value()).second;
                copied = end + 1;
                start = text.indexOf(PlaceholderMark, copied);
                continue;
            }
        }
        // Not one of ours: the closing mark may open the next placeholder.
        start = end;
    }
    // After an unclosed mark or no hit at all, the uncopied rest, marks included, is kept as it
    // is.
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace markdown_engine_impl
