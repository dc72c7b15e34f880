/*
 * Copies whole profiles into and out of the reference slots, with one shared index check that runs
 * before either copy.
 */
#include "ReferenceStore.h"

#include <ErrorReporter.h>

#include <string>

namespace kv::echo {

namespace {

bool IndexOk(std::int16_t Index, const char* procedure) {
    // Negative values must be refused here, because the later cast to size_t would turn them into
    // huge subscripts.
    if (Index >= 0 && Index < kReferenceSlots) return true;
    ErrorReporter::report({"prfarry", procedure, "Index=" + std::to_string(Index)}, "Subscript out of range");
    return false;
}

} // namespace

bool ReferenceStore::SaveReference(std::int16_t Index, const TVelmoraFile& cur_profile) {
    if (!IndexOk(Index, "Sub SaveReference")) return false;
    ref_profiles[static_cast<std::size_t>(Index)] = cur_profile;
    return true;
}

bool ReferenceStore::GetReference(std::int16_t Index, TVelmoraFile& vlm) const {
    if (!IndexOk(Index, "Sub GetReference")) return false;
    vlm = ref_profiles[static_cast<std::size_t>(Index)];
    return true;
}

} // namespace kv::echo
