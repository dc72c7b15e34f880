// Receive path and dispatch.
#include "ServiceLink.h"

#include <ErrorReporter.h>
#include <LogCategories.h>
#include <EventPump.h>

namespace kv {
namespace {
// A Flash ROM size beyond any instrument's memory is no size.
constexpr std::int64_t kMaxFlashRomSize = std::int64_t{1} << 40;
} // namespace

void ServiceLink::DrainPort() {
    // Every round of a wait: what is due of a paced frame goes out, then
    // what has come in is read.
    wire_.poll();
    if (port_.isOpen() && port_.bytesAvailable() > 0) Comm1_OnComm();
}

void ServiceLink::Comm1_OnComm() {
    // An event handler's boundary: a failure is reported with its context
    // and goes no further.
    ErrorReporter::guard(ErrorContext{"frmMain", "Sub Comm1_OnComm", {}}, [this] { CommEvents(2); });
}

void ServiceLink::CommEvents(int event) {
    if (event != 2) return;
    if (st_.transfer.xfer_state == XFER_ECHO_PROFILE) {
        st_.wire.echo_ticks = 5;
        std::string chunk = port_.readAll();
        std::size_t used = chunk.size();
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            const int r = echo_->ParseVelmoraProfile(static_cast<std::uint8_t>(chunk[k]));
            if (r == 1 || r == -1) {
                echo_->setProfileValid(r == 1);
                used = k + 1;
                break;
            }
        }
        for (std::size_t k = used; k < chunk.size(); ++k) chunk[k] = ' ';
        UpdateMonitor("rx:" + chunk);
        return;
    }
    const std::string text = port_.readAll();
    if (st_.comport.rxbuffer.size() < 2u * static_cast<std::size_t>(st_.comport.InBufferSize))
        st_.comport.rxbuffer += text;
    CommRxProcessor();
}

void ServiceLink::CommRxProcessor() {
    std::string& buf = st_.comport.rxbuffer;
    while (!buf.empty()) {
        const auto stx = buf.find(STX);
        if (stx == std::string::npos) {
            buf.clear();
            return;
        }
        buf.erase(0, stx);
        const auto cr = buf.find(CR, 1);
        if (cr == std::string::npos) return;
        const std::string frame = buf.substr(0, cr + 1);
        buf.erase(0, cr + 1);
        if (frame == st_.comport.lastsent) continue;  // the echo of our own frame
        wire_.frameReceived();
        UpdateMonitor("rx:" + frame);
        ProcessMT(frame);
    }
}

void ServiceLink::ProcessMT(const std::string& resp) {
    const int type = FrameMessageType(resp);
    if (type == 9) {
        if (!ParseMT09(resp, st_.wire.rx_fields, st_.wire.rx_field_index)) {
            const int cmd = WireCommand(st_.wire.rx_fields[1]);
            if (cmd == 30 || cmd == 32) {
                indicators_.UpdateStatusMsg(kRequestAgain);
                if (packets_->DamagedPacket()) PutsComQvrt(9, "\\23\\20\\", 0);
            }
            return;
        }
        st_.comport.lastsent.clear();
        st_.comport.replyflag = true;
        st_.wire.timeout_count = 0;
        const auto& f = st_.wire.rx_fields;
        const int cmd = WireCommand(f[1]);
        switch (cmd) {
        case 15: handleValueReply(); break;
        case 70: handleStatusReply(); break;
        case 30:
            if (!f[2].empty() && (f[2][0] == 'E' || f[2][0] == 'e') && !st_.transfer.upload_to_file) {
                packets_->SavePacketEnd(resp);
            } else {
                st_.wire.packet_retries = 6;
                st_.wire.packet_ticks = 25;
                packets_->SavePacketToDisk(resp, f[2]);
            }
            break;
        case 31: packets_->SavePacketEnd(resp); break;
        case 22: packets_->LoadNextPackets(f[2]); break;
        case 23: packets_->LoadSamePackets(); break;
        case 24: packets_->KillPacketMode(); break;
        case 32:
            st_.wire.packet_retries = 6;
            st_.wire.packet_ticks = 25;
            packets_->SaveBlkPacketToDisk(st_.wire.rx_fields);
            break;
        default: break;
        }
        return;
    }
    if (type == 0 || type == 3) {
        if (st_.status.run_cal_mode == 1) setInstrumentMode(0);
    } else if (type == 1) {
        if (st_.status.run_cal_mode == 0) setInstrumentMode(1);
    }
}

void ServiceLink::handleValueReply() {
    const auto& f = st_.wire.rx_fields;
    const std::string name = FixedText(f[2], PARAMVALUE::kNameLen);
    const std::string value = FixedText(defs_.decsep.CDecSepInt(f[6]), PARAMVALUE::kValueLen);
    const std::string trimmedName = WireTrim(name);
    // The answer to a request given up comes too late: it would end the
    // wait of a later request, or show a value the program has put back.
    if (wire_.lateAnswer(trimmedName)) {
        ErrorReporter::log(kv::lcLink(), "Late value reply for " + trimmedName + " (its request was given up) - dropped");
        return;
    }
    // The answer a timed request waits for (or any, while none waits for a
    // particular one) ends its wait.
    if (wire_.replyFits(false, trimmedName)) {
        st_.wire.reply_pending = false;
        st_.wire.reply_ticks = 0;
    }
    int point = 1, mark = 1;
    bool inGrid = true;
    if (!GetfPTM(defs_, trimmedName)) {
        auto index = [&](const std::string& field, int& out) {
            if (field.empty() || !WireIsNumeric(field)) return;  // stays 1
            std::int16_t v = 0;
            if (!WireToInt16(field, v)) {
                inGrid = false;
                return;
            }
            out = v;
        };
        index(f[4], mark);
        index(f[3], point);
    } else {
        const int m = MapPointToMark(f[3]);
        if (m < 1) {
            point = 1;
            mark = 1;
        } else if (m > 20) {
            point = 2;
            mark = m - 20;
        } else {
            point = 1;
            mark = m;
        }
    }
    const bool haveUnits = !f[5].empty();
    const std::string units = FixedText(WireTrim(f[5]), PARAMVALUE::kUnitsLen);

    const int i = getdynactlbyname(trimmedName, defs_.dc);
    if (i == 0) return;  // not in the table: the waiting sender runs into its time limit
    const bool masterReset = trimmedName == "P999";  // its value is never stored
    if (!inGrid || !ValueTable::inRange(point, mark)) {
        if (!masterReset) {
            ErrorReporter::log(kv::lcLink(), "Value reply for " + trimmedName + " at point " + f[3] + ", mark " + f[4] +
                               " lies outside the value table - ignored");
            return;
        }
        point = 1;  // the page control is refreshed at its first position
        mark = 1;
    }
    if (!masterReset) defs_.dc[i].values.set(point, mark, value);
    if (haveUnits) defs_.dc[i].units = units;
    if (trimmedName == "P005") {
        std::int16_t code = 0;
        if (WireToInt16(value, code) && code >= 1 && code <= 5) {
            static const char* const level[] = {"m", "cm", "mm", "ft", "in"};
            static const char* const qmi[] = {"t/h", "kg/h", "LT/h", "T/h", "lb/h"};
            editor_->setCurUnits(defs_.product_type == "QMI" ? qmi[code - 1] : level[code - 1]);
        }
    }
    const bool accepted = editor_->UpdateControl(i, point, mark);
    // The exchange waiting for this parameter takes the reply. A reply no
    // exchange waits for ends nothing: the busy state of a transfer stays.
    wire_.valueReply(trimmedName, accepted);
}

void ServiceLink::handleStatusReply() {
    const auto& f = st_.wire.rx_fields;
    const std::string& reg = f[2];
    // A late answer to an earlier request is stored like any other but
    // neither ends nor answers the timed request in flight.
    if (wire_.replyFits(true, reg)) {
        st_.wire.reply_pending = false;
        st_.wire.reply_ticks = 0;
        wire_.statusReply(reg);
    }
    const std::string& value = f[3];
    if (reg == "S000") {
        st_.status.inst_product_name = value;
    } else if (reg == "S001") {
        st_.status.inst_revision = value;
    } else if (reg == "S002") {
        // A mode that is no number is no answer: the requester asks again
        // or gives up by its own rules.
        std::int16_t mode = 0;
        if (!WireToInt16(value, mode)) return;
        setInstrumentMode(mode);
        indicators_.tools().setChecked("tlbRunCalToggle", mode != 0);
    } else if (reg == "S004" || reg == "S005" || reg == "S006" || reg == "S009" || reg == "S010") {
        st_.status.feature_reply = value;
    } else if (reg == "S007") {
        std::int16_t lock = 0;
        if (!WireToInt16(value, lock)) return;  // no answer, as above
        st_.status.security_lock = lock;
    } else if (reg == "S008") {
        const std::string& p = defs_.product_name;
        std::int64_t size = 0;
        if (p == "RI500" || p == "VE300" || p == "ZA500")
            st_.status.flash_rom_size = WireWholeNumber(value, 0, kMaxFlashRomSize, size) ? size : 524288;
        else
            st_.status.flash_rom_size = Asc2Int(value);
    } else if (reg == "S011") {
        st_.status.inst_boot_revision = value;
    }
}

} // namespace kv
