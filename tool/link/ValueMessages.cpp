// Parameter value messages: read and write requests, paced sending, packet
// records.
#include "ValueMessages.h"

#include "ServiceLink.h"

#include <ErrorReporter.h>
#include <LogCategories.h>
#include <UserInteraction.h>

#include <cstdlib>

namespace kv {

// The backslash separates the fields of a payload, so one inside a value would shift all the
// fields after it. Empty text passes.
bool IsWireSafe(const std::string& text) {
    for (char c : text)
        if (c == '\\' || c == STX || c == CR) return false;
    return true;
}

std::string BuildValueRequest(const Definitions& defs, const PARAMVALUE& pv, bool write) {
    const std::string name = WireTrim(pv.name);
    std::string s = write ? "\\11\\" : "\\1\\";
    s += name + "\\";
    if (GetfPTM(defs, name)) {
        // Point and mark share the point field as "1:5", and the second backslash closes an empty
        // mark field, so the field count matches the plain form.
        s += std::to_string(pv.point) + ":";
        if (pv.mark > 0) s += std::to_string(pv.mark);
        s += "\\\\";
    } else {
        if (pv.point > 0) s += std::to_string(pv.point);
        else if (write && name == "P999") s += std::to_string(std::abs(static_cast<int>(pv.point)));
        s += "\\";
        if (pv.mark > 0) s += std::to_string(pv.mark);
        s += "\\";
    }
    // Only the percent sign travels; any other unit leaves the field empty.
    s += WireTrim(pv.units) == "%" ? "%\\" : "\\";
    if (write) {
        const std::string v = WireTrim(pv.value);
        if (v.empty()) s += "\\";
        else if (v == "1 L") s += "1 L \\";
        else s += v + "\\";
    }
    return s;
}

void ServiceLink::RequestValue(const PARAMVALUE& pv, LinkWire::Asker who, std::int64_t replyLimitMs) {
    if (wire_.transferRunning()) return;  // nothing goes out between a transfer's packets
    // The pending reply is tested after the turn is granted, so the state at the moment of sending
    // decides.
    if (!wire_.awaitTurn(who) || st_.wire.reply_pending) return;
    // A new request makes any earlier keep-alive answer irrelevant.
    st_.wire.keepalive_sent = false;
    // Its answer holds the wire until it comes or its time is up.
    wire_.expectAnswer(pv.name, replyLimitMs);
    // The time-out of 0 sends without waiting. The expected answer is registered before the frame
    // leaves, and its time limit counts from the sending.
    PutsComQvrt(9, BuildValueRequest(defs_, pv, false), 0);
    wire_.requestSent();
}

bool ServiceLink::EnterNewValue(PARAMVALUE& pv, LinkWire::Asker who) {
    if (!IsWireSafe(pv.value)) {
        ui_.message(kValueNotSendable, st_.app_title, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    if (wire_.transferRunning()) return false;
    if (!wire_.awaitTurn(who)) return false;
    // Conversion waits until the turn is granted, so a refused call leaves the caller's value
    // unchanged and a retry does not convert it twice. The true result says that the request was
    // passed on for sending, not that the instrument accepted it.
    pv.value = defs_.decsep.CDecSepExt(pv.value);
    st_.wire.keepalive_sent = false;
    PutsComQvrt(9, BuildValueRequest(defs_, pv, true), 0);
    return true;
}

void ServiceLink::PacedRequestValue(const PARAMVALUE& pv, LinkWire::Asker who, std::int64_t replyLimitMs) {
    if (wire_.transferRunning()) return;
    if (!wire_.awaitTurn(who)) return;
    st_.wire.keepalive_sent = false;
    wire_.expectAnswer(pv.name, replyLimitMs);
    // PutsComPaced returns after the last character, so requestSent does not count the pacing
    // against the reply limit: a frame of 30 characters takes about 3 s to go out.
    PutsComPaced(BuildPacket(9, BuildValueRequest(defs_, pv, false)), 0.1);
    wire_.requestSent();
}

void ServiceLink::PutsComPaced(const std::string& stxmsg, double dtxdelay) { wire_.writePaced(stxmsg, dtxdelay); }

// Returns -1 when msg holds a frame and 0 when there is none to send; msg is then untouched.
// Command 31 carries no record, so pv is ignored.
int ParValtoMsg(const Definitions& defs, std::string& msg, const PARAMVALUE& pv, int cmdField) {
    if (cmdField == 31) {
        msg = BuildPacket(9, "\\31\\");
        return -1;
    }
    if (cmdField != 30) return 0;
    const std::string name = WireTrim(pv.name);
    const std::string units = WireTrim(pv.units);
    const std::string value = WireTrim(pv.value);
    if (!IsWireSafe(name) || !IsWireSafe(units) || !IsWireSafe(value)) {
        ErrorReporter::log(kv::lcLink(), "ParValtoMsg: record of " + name + " holds a character that cannot be sent - skipped");
        return 0;
    }
    std::string s = "\\30\\" + name + "\\";
    if (GetfPTM(defs, name)) {
        // Two points of 20 marks become one running number: point 2, mark 5 gives 25, which
        // ParseParamValue splits back the same way.
        s += MapMarkToPoint((pv.point - 1) * 20 + pv.mark) + "\\\\";
    } else {
        // Unlike in BuildValueRequest, zero is sent as "0" here; only negative values, such as the
        // -1 that ParseParamValue stores for an unreadable number, leave the field empty.
        if (pv.point >= 0) s += std::to_string(pv.point);
        s += "\\";
        if (pv.mark >= 0) s += std::to_string(pv.mark);
        s += "\\";
    }
    s += units + "\\" + value + "\\";
    msg = BuildPacket(9, s);
    return -1;
}

// Both refusals come before the first write to pv, so on false the caller's record is unchanged.
bool ParseParamValue(const Definitions& defs, const std::string& msg, PARAMVALUE& pv, int& Index) {
    std::array<std::string, 11> f;
    if (!ParseMT09(msg, f, Index)) return false;
    // A name that does not fit its record is damage: cutting it would keep a
    // name other than the one the point/mark form below was chosen for.
    if (f[2].size() > PARAMVALUE::kNameLen) return false;
    pv.name = FixedText(f[2], PARAMVALUE::kNameLen);
    if (GetfPTM(defs, f[2])) {
        // Number 20 is point 1, mark 20, and 21 is point 2, mark 1. Anything outside 1 to 40
        // becomes point 1, mark 1 rather than a failure.
        const int m = MapPointToMark(f[3]);
        if (m >= 1 && m <= 20) {
            pv.point = 1;
            pv.mark = static_cast<std::int16_t>(m);
        } else if (m >= 21 && m <= 40) {
            pv.point = 2;
            pv.mark = static_cast<std::int16_t>(m - 20);
        } else {
            pv.point = 1;
            pv.mark = 1;
        }
    } else {
        std::int16_t v = 0;
        pv.mark = WireToInt16(f[4], v) ? v : std::int16_t(-1);
        pv.point = WireToInt16(f[3], v) ? v : std::int16_t(-1);
    }
    pv.units = FixedText(f[5], PARAMVALUE::kUnitsLen);
    pv.value = FixedText(f[6], PARAMVALUE::kValueLen);
    return true;
}

int MsgtoParVal(const Definitions& defs, const std::string& msg, PARAMVALUE& pv) {
    int index = 0;
    return ParseParamValue(defs, msg, pv, index) ? -1 : 0;
}

} // namespace kv
