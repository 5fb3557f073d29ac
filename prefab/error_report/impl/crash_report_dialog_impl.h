#pragma once

#include "error_report/crash_report_dialog.h"

class QLabel;
class QTextEdit;
class MButton;

namespace error_report_impl {

// Builds the report text: sections open with a title line, and each value
// line starts with its line break.
struct ReportTextBuilder {
    QString text;

    void append(const QString &part) { text += part; }
    void beginSection(const QString &title);
    void addValue(const QString &name, const QString &value);
    void endSection() { text += QStringLiteral("\n\n"); }
};

// The report, editable, with "Save as..." and "Copy to Clipboard".
class ErrorReportEditWidget : public QWidget {
public:
    ErrorReportEditWidget(const QString &report, QWidget *parent);

    void setHeaderVisible(bool visible);
    void onSaveAsButtonClicked();
    void onCopyButtonClicked();
    // Writes the report as UTF-8 without a byte-order mark, replacing the
    // file; false (and a debug line) when it cannot be opened.
    bool saveTo(const QString &fileName) const;
    // The report as given while its text is unchanged ("\r\n" kept, which
    // the text edit shows as a plain line break), the edited text after an
    // edit.
    QString reportText() const;

    QLabel *label() const { return m_label; }
    QTextEdit *textEdit() const { return m_textEdit; }
    MButton *saveAsButton() const { return m_saveAsButton; }
    MButton *copyButton() const { return m_copyButton; }

private:
    QString m_report;
    // The text edit's plain text of the report as given.
    QString m_shownReport;
    QLabel *m_label;
    QTextEdit *m_textEdit;
    MButton *m_saveAsButton;
    MButton *m_copyButton;
};

class CrashReportDialogImpl : public CrashReportDialog {
public:
    CrashReportDialogImpl(const QString &report, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    ErrorReportEditWidget *editWidget() const { return m_editWidget; }

private:
    ErrorReportEditWidget *m_editWidget;
};

} // namespace error_report_impl
