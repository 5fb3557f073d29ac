#pragma once

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace system_info_kit_impl {

// A thread that takes one sample, sleeps, and takes the next until it is
// asked to stop. Runs under the execution monitor at the lowest priority.
class SamplingThread : public QThread {
    Q_OBJECT

public:
    static constexpr int kDefaultSampleIntervalMs = 1000;
    static constexpr int kStopTimeoutMs = 2000;
    static constexpr int kTerminatedWaitMs = 100;

    explicit SamplingThread(QObject *parent = nullptr);

    // The pause between two samples of every sampling thread of the process.
    static void setSampleIntervalMs(int intervalMs);
    static int sampleIntervalMs();

    // Asks the thread to end and waits for it; the pause between samples is
    // cut short, so terminating is a last resort.
    void stop();

protected:
    void run() final;
    virtual void sampleAndEmit() = 0;

private:
    void waitForNextSample();

    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
};

} // namespace system_info_kit_impl
