// Status registers and identification.
#include "Identification.h"

#include "ServiceLink.h"

#include <Definitions.h>

#include <cctype>

namespace kv {

// Reads the instrument's status registers and builds the connection handshake from them. Replies
// arrive through the shared LinkState, not as return values: a read resets its field, sends the
// request and then looks whether the field was filled. InitForProduct fixes the order: name and
// revision first, then S004, whose flags decide which further registers are asked for. A required
// register that stays silent ends the handshake through AbortSettings.
void Identification::statusRequest(const char* reg, int ticks) {
    link_.PutsComQvrt(9, std::string("\\50\\") + reg + "\\", ticks);
}

void Identification::GetProductName() {
    auto& st = link_.state();
    st.status.inst_product_name.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        statusRequest("S000", kProductNameTicks);
        if (!st.status.inst_product_name.empty()) return;
        if (attempt == 0) link_.indicators().UpdateStatusMsg(kStillTrying);
    }
}

void Identification::GetProductRev() {
    auto& st = link_.state();
    st.status.inst_revision.clear();
    for (int attempt = 0; attempt < 2 && st.status.inst_revision.empty(); ++attempt) statusRequest("S001", kStatusTicks);
}

void Identification::GetRunCalMode() {
    auto& st = link_.state();
    if (!st.status.s004_features[1]) return;
    const std::int16_t saved = st.status.run_cal_mode;
    // With the mode at -1, a fresh reply can be told from the value held before.
    link_.setInstrumentMode(-1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        statusRequest("S002", kStatusTicks);
        if (st.status.run_cal_mode == 0 || st.status.run_cal_mode == 1) return;
    }
    // The earlier mode returns only if nothing was reported; some other value that did arrive is
    // left standing.
    if (st.status.run_cal_mode == -1) link_.setInstrumentMode(saved);
}

void Identification::GetSecurityLock() {
    auto& st = link_.state();
    const std::int16_t saved = st.status.security_lock;
    st.status.security_lock = -1;
    for (int attempt = 0; attempt < 2 && st.status.security_lock == -1; ++attempt) statusRequest("S007", kStatusTicks);
    // Two unanswered tries leave the lock as it was before the call.
    if (st.status.security_lock == -1) st.status.security_lock = saved;
}

void Identification::GetFlashRomSize() {
    auto& st = link_.state();
    if (!st.status.s004_features[5]) return;
    // Here 0 stands for no answer, and the earlier size is not put back afterwards.
    st.status.flash_rom_size = 0;
    for (int attempt = 0; attempt < 2 && st.status.flash_rom_size == 0; ++attempt) statusRequest("S008", kStatusTicks);
}

void Identification::GetBootRev() {
    auto& st = link_.state();
    st.status.inst_boot_revision.clear();
    for (int attempt = 0; attempt < 2 && st.status.inst_boot_revision.empty(); ++attempt)
        statusRequest("S011", kStatusTicks);
}

std::uint16_t Identification::FeatureMask(const std::string& reply) {
    const int high = AscToByte(reply);
    if (high < 0) return 0;
    // The low byte comes from the last two characters. "0122" gives high 1 and low 34, so 1 * 256
    // + 34 = 290, which is bits 1, 5 and 8.
    const int low = AscToByte(reply.size() >= 2 ? std::string_view(reply).substr(reply.size() - 2) : "");
    if (low < 0) return 0;
    return static_cast<std::uint16_t>(high * 256 + low);
}

void Identification::SetFeatures(const std::string& sr_param) {
    auto& st = link_.state();
    st.status.feature_reply.clear();
    std::uint16_t mask = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        link_.PutsComQvrt(9, "\\50\\" + sr_param + "\\", kStatusTicks);
        if (!st.status.feature_reply.empty()) {
            mask = FeatureMask(st.status.feature_reply);
            break;
        }
    }
    // feature_reply stays filled even when the mask is 0, so InitForProduct can tell a register
    // without set bits from one that did not answer.
    if (mask == 0) return;
    std::string reg = sr_param;
    for (auto& c : reg) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto apply = [mask](auto& flags) {
        // The array's length limits the bits used: with the two flags of S006, a mask of 7 sets
        // flags 0 and 1 and bit 2 is ignored.
        for (std::size_t i = 0; i < flags.size(); ++i)
            if (mask & (1u << i)) flags[i] = true;
    };
    if (reg == "S004") apply(st.status.s004_features);
    else if (reg == "S005") apply(st.status.s005_features);
    else if (reg == "S006") apply(st.status.s006_features);
    else if (reg == "S009") apply(st.status.s009_features);
    else if (reg == "S010") apply(st.status.s010_features);
}

void Identification::ResetFeatures() {
    auto& st = link_.state();
    st.status.s004_features.fill(false);
    st.status.s005_features.fill(false);
    st.status.s006_features.fill(false);
    st.status.s009_features.fill(false);
    st.status.s010_features.fill(false);
}

bool Identification::InitForProduct() {
    auto& st = link_.state();
    auto abort = [this] {
        link_.indicators().AbortSettings();
        return false;
    };
    // SetFeatures never clears a flag, so those of the instrument connected before would otherwise
    // steer the reads below.
    ResetFeatures();
    link_.WakeupProduct();
    GetProductName();
    if (st.status.inst_product_name.empty()) return abort();
    GetProductRev();

    if (link_.definitions().product_name == "Torvale 200" && st.status.inst_product_name == "Quinmark 200") {
        link_.PutsComQvrt(9, "\\1\\P348\\", kStatusTicks);
        link_.PutsComQvrt(9, "\\1\\P348\\", kStatusTicks);
        std::string value;
        if (link_.definitions().getparamvalue("P348", value, 1, 1)) {
            // Only a real hexadecimal 0 renames; no value (no reply, no such
            // parameter) or a text that is not hexadecimal keeps the name.
            const std::string t = WireTrim(value);
            bool hex = !t.empty();
            for (char c : t) hex = hex && Asc2Hex(std::string_view(&c, 1)) >= 0;
            // The new name goes into the shared status, so both the caption below and the later
            // model comparison use it.
            if (hex && Asc2Int(t) == 0) st.status.inst_product_name = "Torvale 200";
        }
    }

    std::string caption = st.app_title + " [ " + st.status.inst_product_name + " " + st.status.inst_revision + " ]";
    link_.mainWindow().setCaption(caption);

    SetFeatures("S004");
    if (st.status.feature_reply.empty()) return abort();
    if (st.status.s004_features[5]) {
        GetBootRev();
        // A missing boot revision only leaves the caption shorter; it does not abort the
        // handshake.
        if (!st.status.inst_boot_revision.empty()) {
            caption += " [Boot " + st.status.inst_boot_revision + "]";
            link_.mainWindow().setCaption(caption);
        }
    }
    auto feature = [&](const char* reg) {
        SetFeatures(reg);
        return !st.status.feature_reply.empty();
    };
    // A register is requested only if its flag is set, and then it must answer. S005 has to come
    // before S010, which depends on its flag 9; if S005 was not requested, that flag is still
    // false from ResetFeatures and S010 is skipped.
    if (st.status.s004_features[2] && !feature("S005")) return abort();
    if (st.status.s004_features[3] && !feature("S006")) return abort();
    if (st.status.s004_features[5] && !feature("S009")) return abort();
    if (st.status.s005_features[9] && !feature("S010")) return abort();
    if (st.status.s004_features[1]) {
        // GetRunCalMode restores the mode it finds on entry when no reply comes. Setting -1 first
        // makes that restored value -1 too, so silence reaches the check below and is not hidden
        // by an earlier session's mode.
        link_.setInstrumentMode(-1);
        GetRunCalMode();
        if (st.status.run_cal_mode == -1) return abort();
    }
    return true;
}

} // namespace kv
