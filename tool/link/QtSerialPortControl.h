#pragma once
// The service port on a real device through QSerialPort.
// COM port n is /dev/ttyS<n-1> unless the program INI file's [Communication]
// section names another device with Device<n>= (a USB adaptor, or the
// simulator's pseudo-terminal).
#include "ProgramDirectory.h"
#include "SerialPortControl.h"

#include <filesystem>
#include <memory>
#include <string>

class QSerialPort;

namespace kv {

// One key of an INI file by the rules of IniFile.h; empty when the file,
// section or key is missing.
std::string ReadIniValue(const std::filesystem::path& file, const std::string& section,
                         const std::string& key);
// Device path of COM port n as the INI file maps it.
std::string ComPortDevicePath(int port, const std::filesystem::path& iniFile);

class QtSerialPortControl final : public SerialPortControl {
public:
    // iniFile: where Device<n>= is looked up (the program INI file by default).
    explicit QtSerialPortControl(std::filesystem::path iniFile = programIniFile());
    ~QtSerialPortControl() override;

    bool isOpen() const override;
    int commPort() const override { return port_; }
    void setCommPort(int port) override { port_ = port; }
    std::string settings() const override { return settings_; }
    bool setSettings(const std::string& settings) override;
    int handshaking() const override { return handshaking_; }
    bool setHandshaking(int mode) override;
    PortOpenResult open() override;
    bool close() override;
    std::int32_t commId() const override;
    void clearInput() override;
    void write(const std::string& bytes) override;
    int bytesAvailable() override;
    std::string readAll() override;
    std::string lastError() const override { return error_; }
    std::string lastReason() const override { return reason_; }

    QSerialPort* port() { return serial_.get(); }
    std::string devicePath() const;

private:
    bool applySettings();
    // A failure of the open port that means the device is gone.
    void onPortError(int error);

    std::filesystem::path ini_;
    std::unique_ptr<QSerialPort> serial_;
    int port_ = 1;
    std::string settings_ = "9600,N,8,1";
    int handshaking_ = 0;
    std::string error_;
    std::string reason_;  // the system's words for the last failed open
    int opened_ = 0;             // counts the openings, so a loss never closes a later one
    bool lossReported_ = false;  // once per opening
};

} // namespace kv
