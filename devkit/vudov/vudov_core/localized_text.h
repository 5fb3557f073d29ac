#pragma once

#include <QMap>
#include <QString>

// User-visible texts come from small tables: language number (0 to 8) to
// text. Only English (1) is filled in; the other numbers are reserved.
using LanguageTable = QMap<int, QString>;

constexpr int EnglishLanguage = 1;

// The process-wide language; nothing changes it.
int currentLanguage();

// The text of the current language, else the English one, else empty.
QString localizedText(const LanguageTable &table);
