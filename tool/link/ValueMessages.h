#pragma once
// The payloads of parameter value messages: read and write requests
// (commands 1 and 11) and packet records (30, and 31 for the end of
// records). They depend only on the model's tables (which parameters use
// the point/mark form); the ServiceLink sends them.
#include "ServiceFrame.h"

#include <Definitions.h>
#include <ParamValue.h>

#include <string>

namespace kv {

// Whether a text can travel as a field (no backslash, STX or CR).
bool IsWireSafe(const std::string& text);
// The request payload (without frame) for pv; write adds the value.
std::string BuildValueRequest(const Definitions& defs, const PARAMVALUE& pv, bool write);
// Packet record (cmdField 30) or end of records (31) into msg; -1 then,
// 0 (msg unchanged) for another cmdField or a record that cannot travel.
int ParValtoMsg(const Definitions& defs, std::string& msg, const PARAMVALUE& pv, int cmdField);
// A value reply or packet record into pv; false for a damaged one.
bool ParseParamValue(const Definitions& defs, const std::string& msg, PARAMVALUE& pv, int& Index);
// ParseParamValue as -1 (parsed) or 0.
int MsgtoParVal(const Definitions& defs, const std::string& msg, PARAMVALUE& pv);

} // namespace kv
