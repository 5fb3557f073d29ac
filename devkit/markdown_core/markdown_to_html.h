#pragma once

#include <QString>

// The markdown text as one HTML fragment. Mode 1 escapes the text; any other
// mode leaves it as written, so HTML typed in the markdown passes through.
// Link and image addresses are always checked: only relative, http, https
// and mailto addresses reach href and src, any other is written as "#".
QString markdownToHtml(const QString &text, qint32 mode);
