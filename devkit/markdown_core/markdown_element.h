#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class MarkdownElement;

// An ordered list of elements that owns them. Appending a reference stores a
// clone; copying or assigning deep-copies; clearing or destroying destroys the
// elements. The parsers hand over what they built with append(unique_ptr),
// which stores the element itself instead of a copy.
class MarkdownElementList {
public:
    MarkdownElementList() = default;
    MarkdownElementList(const MarkdownElementList &other);
    MarkdownElementList(MarkdownElementList &&other) noexcept;
    MarkdownElementList &operator=(const MarkdownElementList &other);
    MarkdownElementList &operator=(MarkdownElementList &&other) noexcept;
    ~MarkdownElementList();

    void append(const MarkdownElement &element);
    void append(const MarkdownElementList &list);
    void append(std::unique_ptr<MarkdownElement> element);
    void append(MarkdownElementList &&list);
    void clear();

    int count() const { return m_elements.count(); }
    bool isEmpty() const { return m_elements.isEmpty(); }
    const MarkdownElement &at(int index) const { return *m_elements.at(index); }
    QList<MarkdownElement *>::const_iterator begin() const { return m_elements.cbegin(); }
    QList<MarkdownElement *>::const_iterator end() const { return m_elements.cend(); }

private:
    QList<MarkdownElement *> m_elements;
};

// The base of the thirteen element classes of a markdown tree. Elements are
// immutable after construction and own their children.
class MarkdownElement {
public:
    enum Type : qint32 {
        TypeDocument = 0,
        TypeText = 1,
        TypeParagraph = 2,
        TypeHeader = 3,
        TypeBlockquote = 4,
        TypeList = 5,
        TypeListItem = 6,
        TypeCodeBlock = 7,
        TypeHorizontalRule = 8,
        TypeInlineLink = 9,
        TypeEmphasis = 10,
        TypeCode = 11,
        TypeInlineImage = 12,
    };

    MarkdownElement(Type type, MarkdownElementList children);
    virtual ~MarkdownElement();

    // The dump of the element and its children, lines separated by CR LF.
    virtual QString toString() const;
    // A new heap element of the same class with a deep copy of the children.
    virtual MarkdownElement *clone() const = 0;
    virtual QString propertiesForToString() const;

    Type type() const { return m_type; }
    const MarkdownElementList &children() const { return m_children; }

    // The class name of a type; a number outside the thirteen types is a
    // programming error and ends the program.
    static QString classNameByType(Type type);

protected:
    MarkdownElement(const MarkdownElement &) = default;
    MarkdownElement &operator=(const MarkdownElement &) = delete;

    // Trims the text, then puts four spaces before it and after each CR LF.
    static QString indented(const QString &text);
    // The shared dump of the two elements that carry only a text.
    QString textToString(const QString &text) const;

private:
    Type m_type;
    QString m_className;
    MarkdownElementList m_children;
};

class MarkdownDocument : public MarkdownElement {
public:
    explicit MarkdownDocument(MarkdownElementList children = MarkdownElementList());
    MarkdownElement *clone() const override;
};

class MarkdownTextElement : public MarkdownElement {
public:
    explicit MarkdownTextElement(const QString &text);
    QString toString() const override;
    MarkdownElement *clone() const override;
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

class MarkdownParagraphElement : public MarkdownElement {
public:
    explicit MarkdownParagraphElement(MarkdownElementList children);
    MarkdownElement *clone() const override;
};

class MarkdownHeaderElement : public MarkdownElement {
public:
    enum HeaderStyle : qint32 {
        HeaderStyleAtx = 0,
        HeaderStyleSetext = 1,
    };

    MarkdownHeaderElement(qint32 headerLevel, HeaderStyle headerStyle, MarkdownElementList children);
    QString propertiesForToString() const override;
    MarkdownElement *clone() const override;
    qint32 headerLevel() const { return m_headerLevel; }
    HeaderStyle headerStyle() const { return m_headerStyle; }

private:
    qint32 m_headerLevel;
    HeaderStyle m_headerStyle;
};

class MarkdownBlockquoteElement : public MarkdownElement {
public:
    explicit MarkdownBlockquoteElement(MarkdownElementList children);
    MarkdownElement *clone() const override;
};

class MarkdownListElement : public MarkdownElement {
public:
    enum ListStyle : qint32 {
        ListStyleOrdered = 0,
        ListStyleAsterisk = 1,
        ListStylePlus = 2,
        ListStyleHyphen = 3,
    };

    MarkdownListElement(ListStyle listStyle, MarkdownElementList items);
    MarkdownElement *clone() const override;
    ListStyle listStyle() const { return m_listStyle; }

private:
    ListStyle m_listStyle;
};

class MarkdownListItemElement : public MarkdownElement {
public:
    explicit MarkdownListItemElement(MarkdownElementList children);
    MarkdownElement *clone() const override;
};

class MarkdownCodeBlockElement : public MarkdownElement {
public:
    explicit MarkdownCodeBlockElement(const QString &code);
    MarkdownElement *clone() const override;
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

class MarkdownHorizontalRuleElement : public MarkdownElement {
    Q_GADGET
public:
    enum HorizontalRuleStyle : qint32 {
        HorizontalRuleStyleHyphens = 0,
        HorizontalRuleStyleAsterisks = 1,
        HorizontalRuleStyleUnderscores = 2,
    };
    Q_ENUM(HorizontalRuleStyle)

    explicit MarkdownHorizontalRuleElement(HorizontalRuleStyle horizontalRuleStyle);
    QString propertiesForToString() const override;
    MarkdownElement *clone() const override;
    HorizontalRuleStyle horizontalRuleStyle() const { return m_horizontalRuleStyle; }

private:
    HorizontalRuleStyle m_horizontalRuleStyle;
};

class MarkdownInlineLinkElement : public MarkdownElement {
public:
    MarkdownInlineLinkElement(MarkdownElementList children, const QString &url, const QString &title);
    MarkdownElement *clone() const override;
    const QString &url() const { return m_url; }
    const QString &title() const { return m_title; }

private:
    QString m_url;
    QString m_title;
};

class MarkdownEmphasisElement : public MarkdownElement {
public:
    enum EmphasisStyle : qint32 {
        EmphasisStyleAsterisk = 0,
        EmphasisStyleUnderscore = 1,
        EmphasisStyleDoubleAsterisk = 2,
        EmphasisStyleDoubleUnderscore = 3,
    };

    MarkdownEmphasisElement(EmphasisStyle emphasisStyle, MarkdownElementList children);
    MarkdownElement *clone() const override;
    EmphasisStyle emphasisStyle() const { return m_emphasisStyle; }

private:
    EmphasisStyle m_emphasisStyle;
};

class MarkdownCodeElement : public MarkdownElement {
public:
    explicit MarkdownCodeElement(const QString &text);
    QString toString() const override;
    MarkdownElement *clone() const override;
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

class MarkdownInlineImageElement : public MarkdownElement {
public:
    MarkdownInlineImageElement(const QString &alt, const QString &src, const QString &title);
    MarkdownElement *clone() const override;
    const QString &alt() const { return m_alt; }
    const QString &src() const { return m_src; }
    const QString &title() const { return m_title; }

private:
    QString m_alt;
    QString m_src;
    QString m_title;
};
