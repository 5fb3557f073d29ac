/*
 * Converts methods to and from text through the enum's meta-object, so the enum's own spelling is
 * the name: Get gives "Get".
 */
#include "http_server_core/http_method.h"

#include <QMetaEnum>

QString HttpMethod::name() const
{
    return QString::fromLatin1(QMetaEnum::fromType<Value>().valueToKey(m_value));
}

// On false, *out is left untouched, so the caller must check the result.
bool HttpMethod::fromString(const QString &text, HttpMethod *out)
{
    const QMetaEnum names = QMetaEnum::fromType<Value>();
    for (int i = 0; i < names.keyCount(); ++i) {
        if (text.compare(QLatin1String(names.key(i)), Qt::CaseInsensitive) == 0) {
            *out = HttpMethod(Value(names.value(i)));
            return true;
        }
    }
    return false;
}

bool HttpMethod::carriesBody() const
{
    return m_value == Post || m_value == Put || m_value == Delete || m_value == Patch;
}
