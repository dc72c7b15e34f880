#pragma once
// The main program's two titles, each written once.

namespace kv {

// The title of the program's message boxes that give none of their own (and
// the program's name in its own texts, such as a profile's first line).
inline constexpr const char* kProgramTitle = "Kavelin Plus";

// The application's full title: the first part of every main-window caption,
// and the title of the boxes that name the program in full.
inline constexpr const char* kAppTitle = "Tolvane Kavelin Plus";

} // namespace kv
