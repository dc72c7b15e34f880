#pragma once
// The packet-mode transfers of parameter sets and Flash ROM images. The
// receive path and the link tick hand packet frames and time-outs to this
// interface; the transfer code implements it.
#include <array>
#include <string>

namespace kv {

class PacketTransfer {
public:
    virtual ~PacketTransfer() = default;
    // A parameter record (command 30) of an upload; name is its field 2.
    virtual void SavePacketToDisk(const std::string& resp, const std::string& name) = 0;
    // End of the records (command 31), or the first "E" record of an upload
    // into memory.
    virtual void SavePacketEnd(const std::string& resp) = 0;
    // A Flash ROM line (command 32), split into fields.
    virtual void SaveBlkPacketToDisk(const std::array<std::string, 11>& packet_fields) = 0;
    // The instrument asks for the next block of count packets (command 22).
    virtual void LoadNextPackets(const std::string& count) = 0;
    // The instrument asks for the same block again (command 23).
    virtual void LoadSamePackets() = 0;
    // The instrument ends packet mode (command 24).
    virtual void KillPacketMode() = 0;
    // A packet time-out; true unless the same block was requested afresh.
    virtual bool FilesTimeout() = 0;
    // A record or line that failed its checksum arrived (command 30 or 32);
    // true when the same block is to be requested at once.
    virtual bool DamagedPacket() { return true; }
    // The port is gone (port use already withdrawn): a running transfer ends
    // the way it ends when the instrument stops answering.
    virtual void PortLost() {}
};

class NullPacketTransfer final : public PacketTransfer {
public:
    void SavePacketToDisk(const std::string&, const std::string&) override {}
    void SavePacketEnd(const std::string&) override {}
    void SaveBlkPacketToDisk(const std::array<std::string, 11>&) override {}
    void LoadNextPackets(const std::string&) override {}
    void LoadSamePackets() override {}
    void KillPacketMode() override {}
    bool FilesTimeout() override { return true; }
};

} // namespace kv
