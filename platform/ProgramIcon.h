#pragma once
// The icon both programs show on every window of theirs (title bars, the
// task bar, the About box): drawn, so it needs no file beside the program.
#include <QIcon>

namespace kv {

QIcon programIcon();

} // namespace kv
