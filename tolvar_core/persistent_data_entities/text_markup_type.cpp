#include "persistent_data_entities/text_markup_type.h"

#include <QDebug>

TextMarkupType TextMarkupType::fromInt(int intValue)
{
    switch (intValue) {
    case TextPlain:
    case TextHtml:
    case TextMarkdown:
    case TextCode:
    case TextLatex:
        return TextMarkupType(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return TextMarkupType(TextPlain);
}

QString TextMarkupType::name() const
{
    switch (m_value) {
    case TextPlain:
        return QStringLiteral("TextPlain");
    case TextHtml:
        return QStringLiteral("TextHtml");
    case TextMarkdown:
        return QStringLiteral("TextMarkdown");
    case TextCode:
        return QStringLiteral("TextCode");
    case TextLatex:
        return QStringLiteral("TextLatex");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
