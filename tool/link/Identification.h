#pragma once
// Status registers and the connection handshake: one small read routine a
// register (two tries each), the decoding of the five feature registers
// into the flag arrays of LinkState, and InitForProduct, which identifies
// the connected instrument and puts its name and revision into the main
// window's caption.
#include <cstdint>
#include <string>

namespace kv {

class ServiceLink;

class Identification {
public:
    static constexpr int kProductNameTicks = 10;
    static constexpr int kStatusTicks = 3;
    static constexpr const char* kStillTrying = "Still trying...";

    explicit Identification(ServiceLink& link) : link_(link) {}

    // The handshake; false after an abort (AbortSettings has closed the port).
    bool InitForProduct();

    void GetProductName();   // S000 -> inst_product_name
    void GetProductRev();    // S001 -> inst_revision
    void GetRunCalMode();    // S002 -> run_cal_mode, when s004_features(1)
    void GetSecurityLock();  // S007 -> security_lock
    void GetFlashRomSize();  // S008 -> flash_rom_size, when s004_features(5)
    void GetBootRev();       // S011 -> inst_boot_revision

    // Reads the feature register sr_param ("S004", "S005", "S006", "S009",
    // "S010") and sets the flags of its bits; a mask of 0 changes nothing and
    // flags are only ever set here.
    void SetFeatures(const std::string& sr_param);
    void ResetFeatures();

    // The 16-bit mask of a feature register's text (four hexadecimal digits,
    // high byte first); 0 when either byte is not two hexadecimal digits.
    static std::uint16_t FeatureMask(const std::string& reply);

private:
    void statusRequest(const char* reg, int ticks);

    ServiceLink& link_;
};

} // namespace kv
