/*
 * Sets the field's font and input method hints once, at construction, and leaves the editing
 * itself to QLineEdit.
 */
#include "vudov_gui/mline_edit.h"

#include "vudov_gui/typography.h"

MLineEdit::MLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    const Typography &typography = Typography::global();
    setFont(Typography::combined(typography.lineEditFont(), typography.emojiFont()));
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
}
