// The Modbus connection on a fake kit: the port settings, the completion
// handlers and their markers, the retried write, the switch back and the
// inactivity watchdog.
#include "FakeModbusHost.h"
#include "FakeModbusKit.h"
#include "ModbusConnection.h"
#include "ModbusShellLayer.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kv::shell;
using kv::modbus::FakeModbusKit;

namespace {

struct Fixture : ::testing::Test {
    FakeModbusKit kit;
    ModbusState st;
    test::FakeModbusHost host;
    kv::ScriptedUserInteraction ui;
    ModbusConnection conn{kit.kit(), st, host, ui};
    int endOperations = 0;

    void SetUp() override {
        host.connection = &conn;
        host.pendingFlag = &st.mb_request_pending;
        host.deliver = [this] { kit.deliverOne(); };
        host.idle = [this] { return kit.queued() == 0; };
        conn.setEndOperation([this] {
            ++endOperations;
            st.mb_request_pending = false;
        });
    }
    // Arms a read of the identity control as a requester does.
    void armRead() {
        st.mb_id_result = MB_NO_ANSWER;
        st.mb_timeout_ticks = 20;
        st.mb_request_pending = true;
        ASSERT_TRUE(kit.ctrl1().Update());
    }
};

} // namespace

TEST_F(Fixture, InitTakesThePortWithTheConfiguredSettings) {
    host.settings.CommPort = 3;
    host.settings.baudindex = 7;
    host.settings.databits = 7;
    host.settings.parityindex = 1;
    host.settings.stopbitsindex = 2;
    host.settings.rtsdelay1 = 4;
    host.settings.rtsdelay2 = 6;
    st.mb_download_state = 3;
    st.mb_max_retries = 1;
    conn.Modbus_Init();
    auto& s = kit.serial();
    EXPECT_EQ(s.Port, 3);
    EXPECT_EQ(s.Protocol, 0);
    EXPECT_EQ(s.TimeOut, 7000);
    EXPECT_EQ(s.BaudRate, 7);
    EXPECT_EQ(s.DataBits, 7);
    EXPECT_EQ(s.Parity, 1);
    EXPECT_EQ(s.StopBits, 2);
    EXPECT_EQ(s.RTSdelay1, 4);
    EXPECT_EQ(s.RTSdelay2, 6);
    EXPECT_EQ(kit.initializes, 1);
    EXPECT_EQ(kit.ctrl1().Port, 3);
    EXPECT_EQ(kit.ctrl2().Port, 3);
    EXPECT_EQ(kit.paramAccess().Port, 3);
    EXPECT_EQ(st.mb_download_state, 0);
    EXPECT_EQ(st.mb_max_retries, 5);
    EXPECT_TRUE(host.timerEnabled);

    conn.Modbus_Init(500);
    EXPECT_EQ(s.TimeOut, 500);
    for (int hs : {0, 1, 2}) {
        host.settings.Handshaking = static_cast<std::int16_t>(hs);
        conn.Modbus_Init();
        EXPECT_EQ(s.RTShandshaking, hs == 2) << hs;
    }

    conn.CloseModbus();
    EXPECT_EQ(kit.hangups, 1);
    EXPECT_FALSE(s.deviceOpen());
    EXPECT_FALSE(host.timerEnabled);
    EXPECT_EQ(host.commsStatus, 1);
    EXPECT_TRUE(host.toolsEnabled);
    EXPECT_EQ(host.pointer, 0);
}

TEST_F(Fixture, ReadErrorsLeaveTheRequestPendingUntilAGoodAnswer) {
    conn.Modbus_Init();
    int answer = 5;
    kit.responder = [&](const FakeModbusKit::Request&) {
        return FakeModbusKit::Answer{answer, {42}};
    };
    armRead();
    kit.deliverAll();
    EXPECT_EQ(st.mb_id_result, MB_READ_FAILED);
    EXPECT_TRUE(st.mb_request_pending);

    answer = 0;
    ASSERT_TRUE(kit.ctrl1().Update());
    kit.deliverAll();
    EXPECT_EQ(st.mb_id_result, 42);
    EXPECT_FALSE(st.mb_request_pending);

    // The parameter-access control the same way.
    st.mb_request_pending = true;
    answer = 263;
    ASSERT_TRUE(kit.paramAccess().Update());
    kit.deliverAll();
    EXPECT_EQ(st.mb_param_result, MB_READ_FAILED);
    EXPECT_TRUE(st.mb_request_pending);

    // A failed read-back is no answer: no address from stale registers.
    st.mb_next_address = 0;
    kit.ctrl2().Register(4) = 0;
    kit.ctrl2().Register(5) = 99;
    answer = 4;
    ASSERT_TRUE(kit.ctrl2().Update());
    kit.deliverAll();
    EXPECT_EQ(st.mb_next_address, 0);
    EXPECT_TRUE(st.mb_request_pending);
    answer = 0;
    kit.responder = [&](const FakeModbusKit::Request& r) {
        std::vector<std::uint16_t> w(static_cast<std::size_t>(r.length), 0);
        w[4] = 1;
        w[5] = 0xFFFF;
        return FakeModbusKit::Answer{0, w};
    };
    ASSERT_TRUE(kit.ctrl2().Update());
    kit.deliverAll();
    EXPECT_EQ(st.mb_next_address, 2 * 65536);
    EXPECT_FALSE(st.mb_request_pending);
    // The highest address a reply can name: the next one wraps, it does
    // not overflow (and matches no position in a file).
    kit.responder = [&](const FakeModbusKit::Request& r) {
        std::vector<std::uint16_t> w(static_cast<std::size_t>(r.length), 0);
        w[4] = 0x7FFF;
        w[5] = 0xFFFF;
        return FakeModbusKit::Answer{0, w};
    };
    st.mb_request_pending = true;
    ASSERT_TRUE(kit.ctrl2().Update());
    kit.deliverAll();
    EXPECT_EQ(st.mb_next_address, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(st.mb_request_pending);
}

TEST_F(Fixture, ParamAccessWriteIsRetriedWithDebugMessages) {
    conn.Modbus_Init();
    host.debug = true;
    int failures = 4;
    kit.responder = [&](const FakeModbusKit::Request&) {
        return FakeModbusKit::Answer{failures-- > 0 ? 263 : 0, {}};
    };
    st.mb_request_pending = true;
    st.mb_retries_left = 3;
    st.mb_timeout_ticks = 20;
    kit.paramAccess().Address = 44000;
    kit.paramAccess().Register(0) = 9;
    kit.paramAccess().WriteBlock();
    kit.deliverAll();
    EXPECT_EQ(kit.log.size(), 4u);  // the write and three repeats
    for (const auto& r : kit.log) {
        EXPECT_FALSE(r.read);
        EXPECT_EQ(r.words, std::vector<std::uint16_t>{9});
    }
    EXPECT_EQ(host.statusMessages,
              std::vector<std::string>(3, "Modbus error: Slave Device Timeout - retrying..."));
    EXPECT_FALSE(st.mb_request_pending);  // the fourth failure ends it, unreported
    EXPECT_TRUE(ui.shown.empty());

    host.debug = false;
    host.statusMessages.clear();
    failures = 1;
    st.mb_request_pending = true;
    st.mb_retries_left = 3;
    kit.paramAccess().WriteBlock();
    kit.deliverAll();
    EXPECT_TRUE(host.statusMessages.empty());
    EXPECT_FALSE(st.mb_request_pending);
}

TEST_F(Fixture, SwitchBackWritesProtocolRegisterOnceAndWaits) {
    conn.Modbus_Init();
    kit.responder = [](const FakeModbusKit::Request&) { return FakeModbusKit::Answer{4, {}}; };
    conn.SwitchBackToKavelin();
    ASSERT_EQ(kit.log.size(), 1u);  // not retried
    EXPECT_FALSE(kit.log[0].read);
    EXPECT_EQ(kit.log[0].address, 44770);
    EXPECT_EQ(kit.log[0].words, std::vector<std::uint16_t>{1});
    EXPECT_FALSE(st.mb_request_pending);
}

TEST_F(Fixture, ReleaseForServicePortSwitchesBackAndFreesTheDevice) {
    host.settings.modbustimeout = 7000;
    conn.ReleaseForServicePort();
    EXPECT_EQ(kit.serial().TimeOut, 500);
    ASSERT_EQ(kit.log.size(), 1u);
    EXPECT_EQ(kit.log[0].address, 44770);
    EXPECT_FALSE(kit.serial().deviceOpen());
    EXPECT_FALSE(st.mb_request_pending);
}

TEST_F(Fixture, WatchdogGivesUpOnTheTwentiethTickAndRearmingPostponesIt) {
    conn.Modbus_Init();
    kit.responder = [](const FakeModbusKit::Request&) { return std::nullopt; };  // silent
    armRead();
    for (int tick = 1; tick <= 19; ++tick) conn.Timer2_Timer();
    EXPECT_EQ(endOperations, 0);
    EXPECT_TRUE(ui.shown.empty());
    conn.Timer2_Timer();
    EXPECT_EQ(endOperations, 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Modbus communications inactivity timeout!");
    EXPECT_EQ(ui.shown[0].title, "Kavelin Plus");
    EXPECT_EQ(ui.beeps, 1);

    // Armed again at tick 15: the time-out falls 20 ticks later.
    st.mb_request_pending = true;
    st.mb_timeout_ticks = 20;
    for (int tick = 1; tick <= 15; ++tick) conn.Timer2_Timer();
    st.mb_timeout_ticks = 20;
    for (int tick = 1; tick <= 19; ++tick) conn.Timer2_Timer();
    EXPECT_EQ(endOperations, 1);
    conn.Timer2_Timer();
    EXPECT_EQ(endOperations, 2);

    // Nothing pending: the ticks do nothing.
    for (int tick = 0; tick < 40; ++tick) conn.Timer2_Timer();
    EXPECT_EQ(endOperations, 2);
}

TEST_F(Fixture, ShellLayerRunsTheWatchdogAndReleasesThePort) {
    ModbusShellLayer layer(conn);
    conn.Modbus_Init();
    layer.ShowSvrApp(false);  // no server: nothing happens
    layer.CloseSvrApp();
    EXPECT_TRUE(kit.serial().deviceOpen());
    kit.responder = [](const FakeModbusKit::Request&) { return std::nullopt; };
    armRead();
    for (int tick = 0; tick < 20; ++tick) layer.watchdogTick();
    EXPECT_EQ(endOperations, 1);
    layer.shutdown();
    EXPECT_FALSE(kit.serial().deviceOpen());
}

// Each request is an exchange: it returns what became of it, read from the
// instrument's answer, never from a result word left behind. A table of
// what the instrument does, and the outcome and value each request gives.
TEST_F(Fixture, RequestsReturnTheirOutcome) {
    enum class Slave { Answers, Fails, Silent };
    const struct {
        Slave slave;
        ModbusOutcome readBack;   // one read-back of the next address
        ModbusOutcome switchBack;  // 44770 := 1
    } cases[] = {
        {Slave::Answers, ModbusOutcome::Answered, ModbusOutcome::Answered},
        {Slave::Fails, ModbusOutcome::Refused, ModbusOutcome::Refused},
        {Slave::Silent, ModbusOutcome::NoAnswer, ModbusOutcome::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.slave));
        conn.Modbus_Init();
        kit.responder = [&](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
            if (c.slave == Slave::Silent) return std::nullopt;
            if (c.slave == Slave::Fails) return FakeModbusKit::Answer{4, {}};
            std::vector<std::uint16_t> w(static_cast<std::size_t>(r.length), 0);
            if (w.size() > 5) w[5] = 199;  // the last address held: the next one is 200
            return FakeModbusKit::Answer{0, w};
        };
        const ModbusReply next = conn.readNextAddress();
        EXPECT_EQ(next.outcome, c.readBack) << modbusOutcomeText(next.outcome);
        if (c.readBack == ModbusOutcome::Answered) {
            EXPECT_EQ(next.value, 200);
        }
        kit.deliverAll();
        EXPECT_EQ(conn.SwitchBackToKavelin(), c.switchBack);
        kit.deliverAll();
        conn.CloseModbus();
    }
}

// The identity and a parameter register are asked for until answered; a
// failed read is asked again. The value comes with the outcome, whatever
// it is (a register holding 9999 is an answer like any other).
TEST_F(Fixture, ReadsAreRepeatedUntilAnsweredAndGiveTheValue) {
    conn.Modbus_Init();
    int failures = 2;
    std::uint16_t word = 1;
    kit.responder = [&](const FakeModbusKit::Request&) {
        return FakeModbusKit::Answer{failures-- > 0 ? 4 : 0, {word}};
    };
    const ModbusReply id = conn.readIdentity();
    EXPECT_EQ(id.outcome, ModbusOutcome::Answered);
    EXPECT_EQ(id.value, 1);
    EXPECT_EQ(kit.log.size(), 3u);  // two failed reads, then the answer
    word = 9999;
    const ModbusReply hw = conn.readParameter(49900);
    EXPECT_EQ(hw.outcome, ModbusOutcome::Answered);
    EXPECT_EQ(hw.value, 9999);
    EXPECT_EQ(kit.log.back().address, 49900);
    EXPECT_FALSE(st.mb_request_pending);
}

// A read nobody answers ends when the watchdog ends the operation.
TEST_F(Fixture, AnUnansweredReadEndsWithTheOperation) {
    conn.Modbus_Init();
    kit.responder = [](const FakeModbusKit::Request&) { return std::nullopt; };
    const ModbusReply id = conn.readIdentity();
    EXPECT_EQ(id.outcome, ModbusOutcome::Ended);
    EXPECT_EQ(endOperations, 1);
    EXPECT_TRUE(ui.sawText(ModbusConnection::kInactivityTimeout));
}
