/*
 * Builds report text section by section and shows a finished report in a window where it can be
 * read, edited, saved and copied. The dialog wraps one edit widget, which keeps two versions of
 * the report: the string it was given and the text edit's own rendering of it. Saving and copying
 * both ask reportText(), which compares the current text with that rendering to decide which
 * version goes out. The rendering must therefore be taken right after the report is set, before
 * the user can type.
 */
#include "error_report/impl/crash_report_dialog_impl.h"

#include "application_logger/application_logger.h"
#include "error_report/impl/error_report_texts.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/mpalette_watcher.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

namespace error_report_impl {

void ReportTextBuilder::beginSection(const QString &title)
{
    // Ends the title line only; the first value brings its own line break, which leaves a blank
    // line between. A section "OS Info" with the value "OS Name", "Debian" becomes the title,
    // "\n\n", then "OS Name: Debian".
    text += QStringLiteral("-------------------- ") + title + QLatin1Char('\n');
}

void ReportTextBuilder::addValue(const QString &name, const QString &value)
{
    text += QLatin1Char('\n');
    // A value without a name stands alone on its line, with no ": " before it.
    if (!name.isEmpty())
        text += name + QStringLiteral(": ");
    text += value;
}

ErrorReportEditWidget::ErrorReportEditWidget(const QString &report, QWidget *parent)
    : QWidget(parent)
    , m_report(report)
    , m_label(new QLabel(this))
    , m_textEdit(new QTextEdit(this))
    , m_saveAsButton(new MButton(this))
    , m_copyButton(new MButton(this))
{
    m_saveAsButton->setSvgIcon(Glyphs::saveFile());
    m_saveAsButton->setText(localizedText(texts::saveAs()));
    m_copyButton->setSvgIcon(Glyphs::paperClip());
    m_copyButton->setText(localizedText(texts::copyToClipboard()));

    m_label->setText(texts::headerHtmlFormat().arg(QStringLiteral("3"), localizedText(texts::technicalInformation()),
                                                   localizedText(texts::leaveFieldBlank()),
                                                   MPalette::of(this)->red().name(QColor::HexRgb)));

    m_textEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textEdit->setTabStopDistance(4 * QFontMetricsF(m_textEdit->font()).horizontalAdvance(QLatin1Char(' ')));
    m_textEdit->setPlainText(report);
    // Read back rather than copied from the report, because the text edit turns "\r\n" into "\n"
    // and returns a no-break space as a plain space.
    m_shownReport = m_textEdit->toPlainText();

    // Copies the captions, so it has to come after both setText() calls.
    m_saveAsButton->setToolTip(m_saveAsButton->text());
    m_copyButton->setToolTip(m_copyButton->text());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Dpi(this).scaled(12));
    layout->addWidget(m_label);
    layout->addWidget(m_textEdit);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setAlignment(Qt::AlignRight);
    buttons->addWidget(m_saveAsButton);
    buttons->addWidget(m_copyButton);
    layout->addLayout(buttons);

    connect(m_saveAsButton, &QAbstractButton::clicked, this, &ErrorReportEditWidget::onSaveAsButtonClicked);
    connect(m_copyButton, &QAbstractButton::clicked, this, &ErrorReportEditWidget::onCopyButtonClicked);
}

void ErrorReportEditWidget::setHeaderVisible(bool visible)
{
    m_label->setVisible(visible);
}

void ErrorReportEditWidget::onSaveAsButtonClicked()
{
    const QString proposed =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QLatin1Char('/')
                                 + ApplicationLogger::global()->newCrashReportFileName());
    const QString fileName =
        QFileDialog::getSaveFileName(this, localizedText(texts::saveErrorReport()), proposed,
                                     localizedText(texts::textFiles()) + QStringLiteral(" (*.log *.txt)"));
    // Empty when the user cancelled; no file is touched then.
    if (fileName.isEmpty())
        return;
    saveTo(fileName);
}

bool ErrorReportEditWidget::saveTo(const QString &fileName) const
{
    QFile file(fileName);
    // Truncate keeps the tail of a longer old file from surviving behind a shorter report. Without
    // the Text flag, line breaks are written exactly as reportText() returns them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "Can't open file for write: " + fileName;
        return false;
    }
    file.write(reportText().toUtf8());
    file.close();
    return true;
}

void ErrorReportEditWidget::onCopyButtonClicked()
{
    QApplication::clipboard()->setText(reportText(), QClipboard::Clipboard);
}

QString ErrorReportEditWidget::reportText() const
{
    // Compared by content, so an edit that was undone counts as none.
    const QString shown = m_textEdit->toPlainText();
    // For a given "init\r\nbash" the edit shows "init\nbash"; while that matches, the original
    // with "\r\n" is returned. After an edit every line break is "\n".
    return shown == m_shownReport ? m_report : shown;
}

CrashReportDialogImpl::CrashReportDialogImpl(const QString &report, QWidget *parent)
    : CrashReportDialog(parent)
{
    // The dialog must live on the heap, and pointers to it dangle some time after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // CustomizeWindowHint drops the default decorations, so just the hints named here apply.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(localizedText(texts::fatalError()) + QStringLiteral(" - ") + QCoreApplication::applicationName());
    new MPaletteWatcher(parent ? MPalette::of(parent) : MPalette::defaultPalette(), this);
    m_editWidget = new ErrorReportEditWidget(report, this);
    m_editWidget->setHeaderVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editWidget);
}

QSize CrashReportDialogImpl::sizeHint() const
{
    return Dpi(this).scaled(QSize(550, 640));
}

QSize CrashReportDialogImpl::minimumSizeHint() const
{
    // Tied to the preferred size, so changing the numbers there changes both.
    return sizeHint();
}

} // namespace error_report_impl
