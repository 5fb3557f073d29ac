#include "server_core_testing/session_fixture.h"

#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "persistent_data_entities/svc_video_frame.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/svc_video_quality_manager.h"

#include <QTest>

#include <cmath>

using client_server_protocol::SvcVideoFrameEvent;
using client_server_protocol::SvcVideoFrameEventConfirmationCommand;
using tolvar_server_core_test::SessionFixture;

namespace {

SvcVideoFrame frameWithLayers(int layerCount, qint32 sequenceNumber = 1)
{
    QList<SvcVideoFrameLayer> layers;
    for (int i = 0; i < layerCount; ++i)
        layers << SvcVideoFrameLayer(QSize(160 << i, 90 << i), i, QByteArray(i + 1, char('a' + i)));
    return SvcVideoFrame(sequenceNumber, sequenceNumber == 1, layers, QSize(640, 360));
}

// A receiver's manager on clocks the test drives, with two senders.
class SvcFixture {
public:
    bool open()
    {
        if (!m_fixture.open(3))
            return false;
        receiver = m_fixture.pool()->createUserSession(1, ClientOsType::Windows, QString(), false);
        senderA = m_fixture.pool()->createUserSession(2, ClientOsType::Windows, QString(), false);
        senderB = m_fixture.pool()->createUserSession(3, ClientOsType::Windows, QString(), false);
        manager = receiver->svcVideoQualityManager();
        manager->setClocks([this] { return monotonic; }, [this] { return utc; });
        return true;
    }
    SessionFixture &fixture() { return m_fixture; }

    // The event for the frame; a null one when it was not forwarded.
    SvcVideoFrameEvent send(UserSession *sender, const SvcVideoFrame &frame)
    {
        SvcVideoFrameEvent event;
        manager->createSvcVideoFrameEvent(sender, frame, event);
        return event;
    }
    void confirm(qint64 eventId, qint64 clientUtc)
    {
        manager->onSvcVideoFrameEventConfirmationCommand(SvcVideoFrameEventConfirmationCommand(eventId, clientUtc));
    }
    // Frames from both senders, confirmed at once, every 100 ms for the
    // time given: a receiver that keeps up.
    void flow(int durationMs)
    {
        for (int elapsed = 0; elapsed < durationMs; elapsed += 100) {
            monotonic += 100;
            utc += 100;
            for (UserSession *sender : {senderA, senderB}) {
                const SvcVideoFrameEvent event = send(sender, frameWithLayers(3));
                if (!event.isNull())
                    confirm(event.svcVideoFrameEventId(), utc + 5);
            }
        }
    }
    int layerCount(int index) const { return manager->senderStates().at(index)->layerCount(); }

    qint64 monotonic = 1000000;
    qint64 utc = 1700000000000;
    UserSession *receiver = nullptr;
    UserSession *senderA = nullptr;
    UserSession *senderB = nullptr;
    SvcVideoQualityManager *manager = nullptr;

private:
    SessionFixture m_fixture;
};

} // namespace

// How many layers a receiver gets per sender, with its clocks driven.
class SvcVideoQualityManagerTest : public QObject {
    Q_OBJECT

private slots:
    void layersAndIds()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(4)).toString(),
                 SvcVideoFrameEvent(1, 2, frameWithLayers(3)).toString());
        QCOMPARE(svc.manager->pendingFrames().first().numberOfBytes, 1 + 2 + 3);
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(2, 2)).toString(),
                 SvcVideoFrameEvent(2, 2, frameWithLayers(2, 2)).toString());
        // The lower count holds for later frames.
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(3, 3)).toString(),
                 SvcVideoFrameEvent(3, 2, frameWithLayers(2, 3)).toString());
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(0, 4)).toString(),
                 SvcVideoFrameEvent(4, 2, frameWithLayers(0, 4)).toString());
        QCOMPARE(svc.layerCount(0), 1);
        // Another sender starts at three layers; ids go on per receiver.
        QCOMPARE(svc.send(svc.senderB, frameWithLayers(3, 5)).toString(),
                 SvcVideoFrameEvent(5, 3, frameWithLayers(3, 5)).toString());
        // Another receiver counts from 1.
        SvcVideoFrameEvent other;
        svc.senderB->svcVideoQualityManager()->createSvcVideoFrameEvent(svc.senderA, frameWithLayers(1), other);
        QCOMPARE(other.svcVideoFrameEventId(), qint64(1));
    }

    void pendingLimitAndExpiry()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        for (int i = 1; i <= SvcVideoQualityManager::MaxPendingFrames; ++i)
            QVERIFY(!svc.send(svc.senderA, frameWithLayers(3)).isNull());
        // Past the decrease interval, the 41st frame is one congestion.
        svc.monotonic += 3000;
        QVERIFY(svc.send(svc.senderA, frameWithLayers(3)).isNull());
        QCOMPARE(svc.layerCount(0), 2);
        QCOMPARE(svc.manager->pendingFrames().size(), SvcVideoQualityManager::MaxPendingFrames);
        svc.confirm(40, svc.utc);
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrameEventId(), qint64(41));
        // An unknown id is ignored.
        svc.confirm(999, svc.utc);
        QCOMPARE(svc.manager->pendingFrames().size(), SvcVideoQualityManager::MaxPendingFrames);

        // Never confirmed: past their age the records go, as one congestion
        // signal, and frames flow again (the sender still active).
        SvcVideoQualityManager::Intervals intervals;
        intervals.pendingFrameMaxAgeMs = 5000;
        svc.manager->setIntervals(intervals);
        svc.monotonic += 6000;
        const SvcVideoFrameEvent event = svc.send(svc.senderA, frameWithLayers(3));
        QVERIFY(!event.isNull());
        QCOMPARE(svc.manager->pendingFrames().size(), 1);
        QCOMPARE(svc.layerCount(0), 1);
    }

    void congestionAndRecovery()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        svc.send(svc.senderA, frameWithLayers(3));
        svc.send(svc.senderB, frameWithLayers(2));
        // Confirmations that lag more and more: the ratio stays 0 up to the
        // window's 32nd, which is the congestion.
        svc.monotonic += 3000;
        qint64 lastId = 0;
        for (int i = 0; i < SvcVideoSenderState::ConfirmedFrameWindow - 1; ++i) {
            svc.utc += 10;
            lastId = svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrameEventId();
            svc.confirm(lastId, svc.utc + 20 * i);
        }
        QCOMPARE(svc.manager->senderStates().at(0)->delayGrowthRatio(), 0.0);
        QCOMPARE(svc.layerCount(0), 3);
        svc.utc += 10;
        svc.confirm(svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrameEventId(), svc.utc + 2000);
        QVERIFY(svc.manager->senderStates().at(0)->delayGrowthRatio() > SvcVideoQualityManager::CongestionRatio);
        QCOMPARE(svc.layerCount(0), 2);
        QCOMPARE(svc.layerCount(1), 2);
        // A second signal within 2,500 ms lowers nothing.
        svc.monotonic += 2000;
        svc.confirm(svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrameEventId(), svc.utc + 4000);
        QCOMPARE(svc.layerCount(0), 2);
        QCOMPARE(svc.layerCount(1), 2);
    }

    void recoveryAfterAClearWhile()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        svc.confirm(svc.send(svc.senderA, frameWithLayers(2)).svcVideoFrameEventId(), svc.utc);
        svc.confirm(svc.send(svc.senderB, frameWithLayers(1)).svcVideoFrameEventId(), svc.utc);
        // Kept up with, but not yet 20,000 ms since the start.
        svc.flow(19000);
        QCOMPARE(svc.layerCount(0), 2);
        QCOMPARE(svc.layerCount(1), 1);
        // The fewest layers rise first, one step per 20,000 ms.
        svc.flow(1100);
        QCOMPARE(svc.layerCount(0), 2);
        QCOMPARE(svc.layerCount(1), 2);
        svc.flow(20000);
        QCOMPARE(svc.layerCount(0), 3);
        QCOMPARE(svc.layerCount(1), 2);
        QVERIFY(svc.manager->pendingFrames().isEmpty());
    }

    void equalServerTimes()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        for (int i = 0; i < 2 * SvcVideoSenderState::ConfirmedFrameWindow; ++i)
            svc.confirm(svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrameEventId(), svc.utc + i);
        const double ratio = svc.manager->senderStates().at(0)->delayGrowthRatio();
        QVERIFY(std::isfinite(ratio));
        QCOMPARE(ratio, 0.0);
        QCOMPARE(svc.layerCount(0), 3);
    }

    void silentSenderGoes()
    {
        SvcFixture svc;
        QVERIFY(svc.open());
        SvcVideoQualityManager::Intervals intervals;
        intervals.cleanupIntervalMs = 20;
        svc.manager->setIntervals(intervals);
        svc.send(svc.senderA, frameWithLayers(2));
        svc.send(svc.senderB, frameWithLayers(3));
        svc.monotonic += 10001;
        svc.send(svc.senderB, frameWithLayers(3));
        // Silent for more than 10,000 ms: no part in decisions, gone at the
        // clean-up, and a fresh state at its next frame.
        QTRY_COMPARE(svc.manager->senderStates().size(), size_t(1));
        QCOMPARE(svc.manager->senderStates().at(0)->userSessionId(), svc.senderB->userSessionId());
        QCOMPARE(svc.send(svc.senderA, frameWithLayers(3)).svcVideoFrame().layers().size(), 3);
        QCOMPARE(svc.manager->senderStates().size(), size_t(2));
    }
};

TOLVAR_TEST_CLASS(SvcVideoQualityManagerTest)
#include "tst_svc_video_quality_manager.moc"
