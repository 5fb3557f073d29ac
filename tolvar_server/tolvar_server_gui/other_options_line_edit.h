#pragma once

#include "vudov_gui/mline_edit.h"

// The "Other Options" field. While it does not have the focus it shows the
// value of a password option as "***" (ServerCommandLine::maskedOptions);
// the real text comes back when it gets the focus, for editing. text() is
// what is shown; options() is always the real text. Showing the mask or the
// text again emits no signal, so it never counts as an edit.
class OtherOptionsLineEdit : public MLineEdit {
    Q_OBJECT

public:
    explicit OtherOptionsLineEdit(QWidget *parent = nullptr);

    QString options() const { return m_options; }
    void setOptions(const QString &options);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // A drop would edit the mask: refused while the mask shows.
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void onTextChanged(const QString &text);
    // Shows the real text or its masked form, silently.
    void showText(const QString &text);

    QString m_options;
};
