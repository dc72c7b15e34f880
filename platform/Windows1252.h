#pragma once
// Files and wire texts are single-byte Windows-1252. The core keeps them as
// std::string bytes; widgets convert at the edge with these two helpers.
#include <QString>
#include <string>
#include <string_view>

namespace kv {

QString fromAnsi(std::string_view bytes);
// Characters with no Windows-1252 byte become '?'.
std::string toAnsi(const QString& text);

} // namespace kv
