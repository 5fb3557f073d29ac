/*
 * Builds, copies, dumps and destroys the element tree. A list holds raw pointers that it alone
 * owns, and each element holds its children in such a list, so copying or deleting one element
 * runs through its whole subtree. Copies go from clone() to the copy constructor, from there to
 * the list's append and back to clone() for each child. Dumps recurse through toString(), where
 * each level indents the finished text of the level below.
 */
#include "markdown_core/markdown_element.h"

#include <QMetaEnum>
#include <QtDebug>

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

MarkdownElementList::MarkdownElementList(const MarkdownElementList &other)
{
    append(other);
}

MarkdownElementList::MarkdownElementList(MarkdownElementList &&other) noexcept
    : m_elements(std::move(other.m_elements))
{
    // The source must end up without pointers, or both lists would delete the same elements.
    other.m_elements.clear();
}

MarkdownElementList &MarkdownElementList::operator=(const MarkdownElementList &other)
{
    // On self-assignment, clear() would destroy the elements before they could be cloned.
    if (this != &other) {
        clear();
        append(other);
    }
    return *this;
}

MarkdownElementList &MarkdownElementList::operator=(MarkdownElementList &&other) noexcept
{
    if (this != &other) {
        // Clearing before the swap destroys the old elements now and hands the source an empty
        // list.
        clear();
        m_elements.swap(other.m_elements);
    }
    return *this;
}

MarkdownElementList::~MarkdownElementList()
{
    clear();
}

void MarkdownElementList::append(const MarkdownElement &element)
{
    m_elements.append(element.clone());
}

void MarkdownElementList::append(const MarkdownElementList &list)
{
    m_elements.reserve(m_elements.count() + list.count());
    for (const MarkdownElement *element : list.m_elements)
        m_elements.append(element->clone());
}

// Takes over the element without cloning it. It must not be null, since copying and dumping
// dereference every stored pointer.
void MarkdownElementList::append(std::unique_ptr<MarkdownElement> element)
{
    m_elements.append(element.release());
}

void MarkdownElementList::append(MarkdownElementList &&list)
{
    // Appending a list to itself would double its pointers and then drop them all undeleted.
    if (&list == this)
        return;
    m_elements.append(list.m_elements);
    // Clears only the pointer list. Calling list.clear() here would delete the elements that this
    // list has just taken over.
    list.m_elements.clear();
}

void MarkdownElementList::clear()
{
    // The pointers move to a local list first, so this list is already empty while the element
    // destructors run.
    const QList<MarkdownElement *> elements = std::move(m_elements);
    m_elements.clear();
    qDeleteAll(elements);
}

// The children come by value: a moved list hands over its elements, while a named one is
// deep-copied first.
MarkdownElement::MarkdownElement(Type type, MarkdownElementList children)
    : m_type(type)
    , m_className(classNameByType(type))
    , m_children(std::move(children))
{
}

MarkdownElement::~MarkdownElement() = default;

// Without children the dump stays on one line, as in "MarkdownParagraphElement[]". Otherwise each
// child's dump is indented as a block, so a grandchild's first line gets four spaces from its
// parent and four more here, eight in all.
QString MarkdownElement::toString() const
{
    QString result = m_className + QLatin1Char('[') + propertiesForToString();
    if (m_children.isEmpty())
        return result + QLatin1Char(']');
    QString childrenText;
    for (const MarkdownElement *child : m_children)
        childrenText += child->toString() + CrLf;
    return result + CrLf + indented(childrenText) + CrLf + QLatin1Char(']');
}

// Classes that do not override this show no data of their own in the dump, for example the style
// of a list or the url of a link.
QString MarkdownElement::propertiesForToString() const
{
    return QString();
}

QString MarkdownElement::classNameByType(Type type)
{
    // The type's number is the index, so the names must stay in the order of the Type values, and
    // a new type needs its name at the matching place.
    static const char *const names[] = {
        "MarkdownDocument",           "MarkdownTextElement",       "MarkdownParagraphElement",
        "MarkdownHeaderElement",      "MarkdownBlockquoteElement", "MarkdownListElement",
        "MarkdownListItemElement",    "MarkdownCodeBlockElement",  "MarkdownHorizontalRuleElement",
        "MarkdownInlineLinkElement",  "MarkdownEmphasisElement",   "MarkdownCodeElement",
        "MarkdownInlineImageElement",
    };
    const int number = static_cast<int>(type);
    if (number < 0 || number >= int(sizeof(names) / sizeof(names[0]))) {
        qCritical().nospace() << "Unexpected MarkdownNode::Type; m_type=" << number;
        // Ends the program before the array could be read out of bounds.
        qFatal("Unexpected MarkdownNode::Type");
    }
    return QString::fromLatin1(names[number]);
}

QString MarkdownElement::indented(const QString &text)
{
    // Trimming first removes the line break after the last child, which would otherwise leave a
    // line of bare spaces. "a\r\nb\r\n" becomes "    a\r\n    b"; a lone LF gets no indent.
    QString result = text.trimmed();
    result.replace(CrLf, QStringLiteral("\r\n    "));
    return QStringLiteral("    ") + result;
}

QString MarkdownElement::textToString(const QString &text) const
{
    // Only a truly empty text takes the short form. A text of blanks is trimmed later and gives a
    // line of four spaces between the brackets.
    if (text.isEmpty())
        return m_className + QStringLiteral("[]");
    return m_className + QLatin1Char('[') + CrLf + indented(text) + CrLf + QLatin1Char(']');
}

MarkdownDocument::MarkdownDocument(MarkdownElementList children)
    : MarkdownElement(TypeDocument, std::move(children))
{
}

// The copy constructor deep-copies the children through their list. Every concrete class needs its
// own override that names itself, or the copy would have the wrong class. The caller owns the
// result.
MarkdownElement *MarkdownDocument::clone() const
{
    return new MarkdownDocument(*this);
}

MarkdownTextElement::MarkdownTextElement(const QString &text)
    : MarkdownElement(TypeText, MarkdownElementList())
    , m_text(text)
{
}

QString MarkdownTextElement::toString() const
{
    return textToString(m_text);
}

MarkdownElement *MarkdownTextElement::clone() const
{
    return new MarkdownTextElement(*this);
}

MarkdownParagraphElement::MarkdownParagraphElement(MarkdownElementList children)
    : MarkdownElement(TypeParagraph, std::move(children))
{
}

MarkdownElement *MarkdownParagraphElement::clone() const
{
    return new MarkdownParagraphElement(*this);
}

MarkdownHeaderElement::MarkdownHeaderElement(qint32 headerLevel, HeaderStyle headerStyle, MarkdownElementList children)
    : MarkdownElement(TypeHeader, std::move(children))
    , m_headerLevel(headerLevel)
    , m_headerStyle(headerStyle)
{
}

// Level 2 in Atx style gives "m_headerLevel=2, m_headerStyle=HeaderStyleAtx". Any style other than
// Atx is shown as Setext, and the level is not range-checked.
QString MarkdownHeaderElement::propertiesForToString() const
{
    return QStringLiteral("m_headerLevel=") + QString::number(m_headerLevel) + QStringLiteral(", m_headerStyle=")
           + (m_headerStyle == HeaderStyleAtx ? QStringLiteral("HeaderStyleAtx") : QStringLiteral("HeaderStyleSetext"));
}

MarkdownElement *MarkdownHeaderElement::clone() const
{
    return new MarkdownHeaderElement(*this);
}

MarkdownBlockquoteElement::MarkdownBlockquoteElement(MarkdownElementList children)
    : MarkdownElement(TypeBlockquote, std::move(children))
{
}

MarkdownElement *MarkdownBlockquoteElement::clone() const
{
    return new MarkdownBlockquoteElement(*this);
}

MarkdownListElement::MarkdownListElement(ListStyle listStyle, MarkdownElementList items)
    : MarkdownElement(TypeList, std::move(items))
    , m_listStyle(listStyle)
{
}

MarkdownElement *MarkdownListElement::clone() const
{
    return new MarkdownListElement(*this);
}

MarkdownListItemElement::MarkdownListItemElement(MarkdownElementList children)
    : MarkdownElement(TypeListItem, std::move(children))
{
}

MarkdownElement *MarkdownListItemElement::clone() const
{
    return new MarkdownListItemElement(*this);
}

// The code is kept as a string, not as a child, and toString() is inherited, so the dump is
// "MarkdownCodeBlockElement[]" whatever the code holds.
MarkdownCodeBlockElement::MarkdownCodeBlockElement(const QString &code)
    : MarkdownElement(TypeCodeBlock, MarkdownElementList())
    , m_code(code)
{
}

MarkdownElement *MarkdownCodeBlockElement::clone() const
{
    return new MarkdownCodeBlockElement(*this);
}

MarkdownHorizontalRuleElement::MarkdownHorizontalRuleElement(HorizontalRuleStyle horizontalRuleStyle)
    : MarkdownElement(TypeHorizontalRule, MarkdownElementList())
    , m_horizontalRuleStyle(horizontalRuleStyle)
{
}

QString MarkdownHorizontalRuleElement::propertiesForToString() const
{
    const QString property = QStringLiteral("m_horizontalRuleStyle=");
    const char *name = QMetaEnum::fromType<HorizontalRuleStyle>().valueToKey(m_horizontalRuleStyle);
    // valueToKey() returns null for a number outside the enum. Unlike a wrong element type, this
    // is only logged, and the dump goes on with nothing after the equals sign.
    if (!name) {
        qCritical().nospace() << "Unexpected m_horizontalRuleStyle=" << static_cast<int>(m_horizontalRuleStyle);
        return property;
    }
    return property + QLatin1String(name);
}

MarkdownElement *MarkdownHorizontalRuleElement::clone() const
{
    return new MarkdownHorizontalRuleElement(*this);
}

// The children are the link's content and appear in the dump; url and title are reachable only
// through their getters.
MarkdownInlineLinkElement::MarkdownInlineLinkElement(MarkdownElementList children, const QString &url,
                                                     const QString &title)
    : MarkdownElement(TypeInlineLink, std::move(children))
    , m_url(url)
    , m_title(title)
{
}

MarkdownElement *MarkdownInlineLinkElement::clone() const
{
    return new MarkdownInlineLinkElement(*this);
}

MarkdownEmphasisElement::MarkdownEmphasisElement(EmphasisStyle emphasisStyle, MarkdownElementList children)
    : MarkdownElement(TypeEmphasis, std::move(children))
    , m_emphasisStyle(emphasisStyle)
{
}

MarkdownElement *MarkdownEmphasisElement::clone() const
{
    return new MarkdownEmphasisElement(*this);
}

MarkdownCodeElement::MarkdownCodeElement(const QString &text)
    : MarkdownElement(TypeCode, MarkdownElementList())
    , m_text(text)
{
}

QString MarkdownCodeElement::toString() const
{
    return textToString(m_text);
}

MarkdownElement *MarkdownCodeElement::clone() const
{
    return new MarkdownCodeElement(*this);
}

// The alternative text is a plain string, so an image has no children and its dump is always
// "MarkdownInlineImageElement[]".
MarkdownInlineImageElement::MarkdownInlineImageElement(const QString &alt, const QString &src, const QString &title)
    : MarkdownElement(TypeInlineImage, MarkdownElementList())
    , m_alt(alt)
    , m_src(src)
    , m_title(title)
{
}

MarkdownElement *MarkdownInlineImageElement::clone() const
{
    return new MarkdownInlineImageElement(*this);
}
