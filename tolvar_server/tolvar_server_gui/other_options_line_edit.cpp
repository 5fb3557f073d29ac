#include "tolvar_server_gui/other_options_line_edit.h"

#include "tolvar_server_gui/server_command_line.h"

#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QSignalBlocker>

OtherOptionsLineEdit::OtherOptionsLineEdit(QWidget *parent)
    : MLineEdit(parent)
{
    // Connected first: the text is taken before any other receiver reads it.
    connect(this, &QLineEdit::textChanged, this, &OtherOptionsLineEdit::onTextChanged);
}

void OtherOptionsLineEdit::setOptions(const QString &options)
{
    setText(options);
}

void OtherOptionsLineEdit::onTextChanged(const QString &text)
{
    m_options = text;
    if (!hasFocus())
        showText(ServerCommandLine::maskedOptions(m_options));
}

void OtherOptionsLineEdit::showText(const QString &text)
{
    if (text == QLineEdit::text())
        return;
    const QSignalBlocker blocker(this);
    setText(text);
}

void OtherOptionsLineEdit::focusInEvent(QFocusEvent *event)
{
    showText(m_options);
    MLineEdit::focusInEvent(event);
}

void OtherOptionsLineEdit::focusOutEvent(QFocusEvent *event)
{
    // editingFinished goes out here, while the real text still shows.
    MLineEdit::focusOutEvent(event);
    // A context menu of the field keeps the text it works on.
    if (event->reason() != Qt::PopupFocusReason)
        showText(ServerCommandLine::maskedOptions(m_options));
}

void OtherOptionsLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (QLineEdit::text() != m_options) {
        event->ignore();
        return;
    }
    MLineEdit::dragEnterEvent(event);
}
