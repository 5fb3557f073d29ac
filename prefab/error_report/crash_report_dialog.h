#pragma once

#include <QDialog>
#include <QString>

class CpuInfo;
class MemoryUseInfo;
class OsInfo;

// The control panel's crash-report handler and its modal "Fatal Error"
// window: the crash text with a system report, logged, then shown for the
// user to read, edit, copy and save.
class CrashReportDialog : public QDialog {
public:
    // How long a failing worker waits for the GUI thread to take its report
    // before it records the report itself and returns.
    static constexpr int HandOverTimeoutMs = 10000;

    explicit CrashReportDialog(QWidget *parent);

    // Any thread. On the GUI thread: records the report, stops the monitor's
    // watchdog and returns once the user closed the dialog. Elsewhere: hands
    // the text to the GUI thread and waits for that.
    static void onCrashReport(const QString &crashText);
    static QString systemInfoText();
    // The same from given readings.
    static QString systemInfoText(const OsInfo &osInfo, const CpuInfo &cpuInfo, const MemoryUseInfo &memoryUseInfo);

    // For tests.
    static void setHandOverTimeoutMs(int timeoutMs);
};
