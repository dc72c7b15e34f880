#pragma once
// The reference profiles and the display settings of the echo views. A
// reference is a full, independent copy of the current profile; eight slots
// exist (0..5 are "Reference #1".."Reference #6"). Everything lives in memory
// for the life of the process and starts empty and false.
#include "ProfileRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::echo {

inline constexpr int kReferenceSlots = 8;

struct ReferenceStore {
    std::vector<TVelmoraFile> ref_profiles = std::vector<TVelmoraFile>(kReferenceSlots);
    // Slots 0..5: reference #1..#6 drawn; slot 6: the current profile ("Most Recent").
    std::array<bool, kReferenceSlots> profile_shown{};
    // 0 the current profile's threshold curve; 1..6 that of reference #1..#6.
    std::array<bool, kReferenceSlots> tvt_shown{};
    bool time_x_axis = false;
    bool show_processed = false;
    std::int16_t ref_save_slot = 0;

    // Copies cur_profile into slot Index (0..7). Another index is reported as
    // a subscript error and changes nothing; the result says which.
    bool SaveReference(std::int16_t Index, const TVelmoraFile& cur_profile);
    // Copies slot Index into vlm; the same rule for the index.
    bool GetReference(std::int16_t Index, TVelmoraFile& vlm) const;
};

} // namespace kv::echo
