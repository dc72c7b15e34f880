#pragma once
// A rectangle laid out in twips, as the start-up windows' forms give them.
#include "StartupRules.h"

#include <QRect>

namespace kv::shell {

inline QRect twips(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace kv::shell
