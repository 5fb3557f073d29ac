/*
 * Supplies the dialog's captions as per-language tables, of which the English entry alone carries
 * text, and the HTML frame for the report's header. Each accessor builds its value on the first
 * call and returns a reference to that same static object afterwards.
 */
#include "error_report/impl/error_report_texts.h"

namespace {

LanguageTable english(const char *text)
{
    LanguageTable table;
    for (int language = 0; language <= 8; ++language)
        table.insert(language, QString());
    // Written after the loop, whose empty strings would otherwise replace it.
    table.insert(EnglishLanguage, QString::fromUtf8(text));
    return table;
}

} // namespace

namespace error_report_impl::texts {

const LanguageTable &fatalError()
{
    static const LanguageTable table = english("Fatal Error");
    return table;
}

const LanguageTable &copyToClipboard()
{
    static const LanguageTable table = english("Copy to Clipboard");
    return table;
}

const LanguageTable &saveAs()
{
    static const LanguageTable table = english("Save as...");
    return table;
}

const LanguageTable &saveErrorReport()
{
    static const LanguageTable table = english("Save Error Report");
    return table;
}

const LanguageTable &textFiles()
{
    static const LanguageTable table = english("Text Files");
    return table;
}

const LanguageTable &technicalInformation()
{
    static const LanguageTable table = english("Technical information that will be sent to us:");
    return table;
}

const LanguageTable &leaveFieldBlank()
{
    static const LanguageTable table =
        english("Leave this field blank if you don't want to send this information to us");
    return table;
}

const QString &headerHtmlFormat()
{
    // %1 appears twice so that the opening and closing tags match: "3" gives h3 in both. The
    // colour is %4 although it stands before the note, %3.
    static const QString format = QStringLiteral("<div style='text-align:center;'><h%1 style='margin: 0;'>%2</h%1><p "
                                                 "style='margin: 0; color: %4;'>%3</p></div>");
    return format;
}

} // namespace error_report_impl::texts
