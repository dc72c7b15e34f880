/*
 * Holds the transport-independent half of a data control: the register words, the statuses and the
 * count of outstanding requests. Update and WriteBlock raise the count and call the
 * implementation's startRead or startWrite, which later reports through finishRead or finishWrite.
 */
#include "ModbusKit.h"

#include <stdexcept>

namespace kv::modbus {

// Index 5 gives 9600; index 12 is past the end and gives -1.
int baudRateOfIndex(int index) {
    static constexpr int rates[] = {300,   600,   1200,  2400,  4800,  9600,
                                    14400, 19200, 38400, 56000, 57600, 115200};
    if (index < 0 || index >= static_cast<int>(std::size(rates))) return -1;
    return rates[index];
}

std::int16_t& DataControl::Register(int i) {
    if (i < 0 || i >= kMaxRegisters) throw std::out_of_range("Modbus register index");
    return regs_[static_cast<std::size_t>(i)];
}

std::int16_t DataControl::Register(int i) const {
    if (i < 0 || i >= kMaxRegisters) throw std::out_of_range("Modbus register index");
    return regs_[static_cast<std::size_t>(i)];
}

bool DataControl::Update() {
    if (outstanding_ > 0) return false;
    // Raised before the call, because an implementation may finish the request inside startRead.
    ++outstanding_;
    startRead(Address, Length);
    return true;
}

void DataControl::WriteBlock() {
    std::vector<std::uint16_t> words;
    const int n = Length < 0 ? 0 : (Length > kMaxRegisters ? kMaxRegisters : Length);
    words.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) words.push_back(static_cast<std::uint16_t>(regs_[static_cast<std::size_t>(i)]));
    // A length the frame cannot carry still goes to the implementation,
    // which answers it with kStatusInvalidDataLength.
    if (Length > kMaxRegisters) words.resize(static_cast<std::size_t>(Length), 0);
    ++outstanding_;
    startWrite(Address, std::move(words));
}

void DataControl::finishRead(int status, const std::vector<std::uint16_t>& words) {
    // Lowered before the handler runs, so the handler can call Update again.
    if (outstanding_ > 0) --outstanding_;
    status_ = status;
    // After a failed read the registers keep their earlier words.
    if (status == kStatusOk) {
        for (std::size_t i = 0; i < words.size() && i < regs_.size(); ++i)
            regs_[i] = static_cast<std::int16_t>(words[i]);
    }
    if (onReady_) onReady_();
}

void DataControl::finishWrite(int status) {
    if (outstanding_ > 0) --outstanding_;
    writeStatus_ = status;
    if (onWrite_) onWrite_();
}

} // namespace kv::modbus
