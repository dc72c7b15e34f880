#pragma once
// The numbers of what the program shows around a request: the mouse pointer
// and the connection panel's state. Declared here, below every layer that
// shows them, so the link, the Modbus layer and the windows share one name
// for each.

namespace kv {

// The mouse pointer (UserInteraction::setMousePointer).
enum MousePointer : int { POINTER_DEFAULT = 0, POINTER_HOURGLASS = 11 };

// The connection panel's states (IndicateCommsStatus): "OffLine",
// "Connecting...", on-line by run or program mode, "OnLine:FLASH ".
enum CommsStatus : int { COMMS_OFFLINE = 1, COMMS_CONNECTING = 2, COMMS_ONLINE = 3, COMMS_FLASH = 4 };

} // namespace kv
