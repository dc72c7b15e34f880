#include "views/ShellPictures.h"

#include "ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

namespace kv::shell {
namespace {

// The picture of each tool that has one. Actions every desktop knows take
// the icon theme's picture by its standard name when the theme has one;
// the program's own drawing (an SVG in the resources) stands in otherwise
// and draws the instrument-specific tools.
struct ToolPicture {
    const char* themeName;  // null: always the program's own picture
    const char* resource;   // base name under :/icons/
};

const std::map<std::string, ToolPicture>& toolPictures() {
    static const std::map<std::string, ToolPicture> p = {
        {"mnuLive", {nullptr, "online-plug"}},
        {"mnuCommMon", {nullptr, "comm-monitor"}},
        {"mnuOpen", {"document-open", "param-open"}},
        {"mnuSave", {"document-save", "param-save"}},
        {"mnuDownload", {nullptr, "download-to-instrument"}},
        {"mnuUpload", {nullptr, "upload-from-instrument"}},
        {"mnuModulesAndFeatures", {nullptr, "modules"}},
        {"mnuQuickStartWiz", {nullptr, "quick-start"}},
        {"tlbParams", {nullptr, "parameter-pages"}},
        {"tlbFindParam", {"edit-find", "find-parameter"}},
        {"tlbRunCalToggle", {nullptr, "hand-programmer"}},
        {"mnuPrintReports", {nullptr, "reports"}},
        {"mnuLdVelmora", {nullptr, "echo-load"}},
        {"mnuSvVelmora", {nullptr, "echo-save"}},
        {"tlbVelmora", {nullptr, "vertical-profile"}},
        {"tlbVlmDetail", {nullptr, "horizontal-profile"}},
        {"tlbMeasure", {nullptr, "measure"}},
        {"mnuMeasuredValue", {nullptr, "reading-monitor"}},
        {"tlbPrint", {"document-print", "print"}},
        {"mnuInfoEdit", {nullptr, "echo-info"}},
        // Commands found in the menus only.
        {"mnuUploadFlash", {nullptr, "flash-upload"}},
        {"mnuDownloadFlash", {nullptr, "flash-download"}},
        {"mnuExit", {"application-exit", "exit"}},
        {"mnuReports", {nullptr, "compare-report"}},
        {"mnuPrinterSettings", {"document-page-setup", "printer-setup"}},
        {"mnuComSet", {nullptr, "port-settings"}},
        {"mnuKavelinHelp", {"help-contents", "help-contents"}},
        {"mnuProductHelp", {nullptr, "product-help"}},
        {"mnuHowTo", {"help-faq", "help-howto"}},
        {"mnuAbout", {"help-about", "help-about"}},
        {"mnuBasicSetup", {nullptr, "parameter-pages"}},
        {"mnuEchoProc", {nullptr, "parameter-pages"}},
        {"mnuFailSafe", {nullptr, "parameter-pages"}},
        {"mnuMampOutput", {nullptr, "parameter-pages"}},
        {"mnuMeasurements", {nullptr, "parameter-pages"}},
        {"mnuSecurity", {nullptr, "parameter-pages"}},
        {"mnuTempComp", {nullptr, "parameter-pages"}},
        {"mnuTest", {nullptr, "parameter-pages"}},
    };
    return p;
}

} // namespace

QIcon programIcon() { return kv::programIcon(); }

QPixmap logoPixmap(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(10, 40, 90));
    g.setColorAt(1, QColor(20, 90, 150));
    p.fillRect(pm.rect(), g);
    // A level signal over a tank line: the echo the instruments measure.
    p.setPen(QPen(QColor(90, 200, 255, 160), 2));
    QPainterPath wave;
    for (int x = 0; x <= width; x += 2) {
        const double t = double(x) / width;
        const double y = height * 0.78 - height * 0.45 * std::exp(-std::pow((t - 0.62) * 9, 2)) +
                         height * 0.03 * std::sin(t * 60);
        if (x == 0) wave.moveTo(x, y); else wave.lineTo(x, y);
    }
    p.drawPath(wave);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(0, int(height * 0.85), width, int(height * 0.85));
    return pm;
}

QPixmap connectionPicture(int picture) {
    QColor c;
    switch (picture) {
    case 1: c = QColor(200, 40, 40); break;
    case 2: c = QColor(230, 180, 0); break;
    case 3: c = QColor(40, 170, 60); break;
    default: return QPixmap();
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

QIcon toolIcon(const std::string& tool) {
    auto it = toolPictures().find(tool);
    if (it == toolPictures().end()) return QIcon();
    // Scalable: crisp at any toolbar size and screen scaling; the disabled
    // look is derived from it by the style.
    QIcon own(toolPictureResource(tool));
    if (!it->second.themeName) return own;
    return QIcon::fromTheme(QString::fromLatin1(it->second.themeName), own);
}

QString toolPictureResource(const std::string& tool) {
    auto it = toolPictures().find(tool);
    return it == toolPictures().end() ? QString()
                                      : QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(it->second.resource));
}

} // namespace kv::shell
