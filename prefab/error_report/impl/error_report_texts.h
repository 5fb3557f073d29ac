#pragma once

#include "vudov_core/localized_text.h"

// The dialog's texts, one table each, built on first use.
namespace error_report_impl::texts {

const LanguageTable &fatalError();
const LanguageTable &copyToClipboard();
const LanguageTable &saveAs();
const LanguageTable &saveErrorReport();
const LanguageTable &textFiles();
const LanguageTable &technicalInformation();
const LanguageTable &leaveFieldBlank();
// Not translated: %1 the heading level, %2 the title, %3 the note, %4 its
// colour.
const QString &headerHtmlFormat();

} // namespace error_report_impl::texts
