/*
 * Swaps the first decimal separator in a number's text between "." and the user's own, using a
 * source of locale and screen values that can be replaced.
 */
#include "DecimalSeparator.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace kv {

LocaleInfoSource LocaleInfoSource::system()
{
    LocaleInfoSource s;
    s.decimalSeparator = [] {
        const QString point = QLocale::system().decimalPoint();
        const QByteArray bytes = point.toLatin1();
        return bytes.isEmpty() ? std::string() : std::string(1, bytes.at(0));
    };
    s.screenHeight = []() -> int32_t {
        // The cast gives null both without an application and with one that has no GUI, so the
        // screen is asked for only when a QGuiApplication exists.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
            return 0;
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->geometry().height() : 0;
    };
    return s;
}

LocaleInfoSource LocaleInfoSource::fixed(std::string separator, int32_t height)
{
    LocaleInfoSource s;
    s.decimalSeparator = [separator] { return separator; };
    s.screenHeight = [height] { return height; };
    return s;
}

void DecimalSeparator::GetWinDecSeparator(const LocaleInfoSource& source)
{
    // Either function of the source may be unset; calling an empty std::function would throw.
    const std::string sep = source.decimalSeparator ? source.decimalSeparator() : std::string();
    win_dec_separator = sep.empty() ? std::string(".") : sep.substr(0, 1);
    screen_height = source.screenHeight ? source.screenHeight() : 0;
}

namespace {
std::string replaceFirst(std::string_view text, char from, char to)
{
    std::string out(text);
    const auto pos = out.find(from);
    if (pos != std::string::npos) out[pos] = to;
    return out;
}
} // namespace

std::string DecimalSeparator::CDecSepInt(std::string_view starget) const
{
    // The size test also covers the time before GetWinDecSeparator ran, when there is no character
    // [0] to use. With ",", "1.5" becomes "1,5".
    if (win_dec_separator.size() != 1 || win_dec_separator == ".") return std::string(starget);
    return replaceFirst(starget, '.', win_dec_separator[0]);
}

std::string DecimalSeparator::CDecSepExt(std::string_view starget) const
{
    if (win_dec_separator.size() != 1 || win_dec_separator == ".") return std::string(starget);
    // Only the first match changes: with ",", "1,2,3" becomes "1.2,3".
    return replaceFirst(starget, win_dec_separator[0], '.');
}

} // namespace kv
