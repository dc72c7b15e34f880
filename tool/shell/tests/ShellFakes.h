/*
 * Lets a test drive the main window and then read, from public members, which requests reached its
 * subsystems. Calls that are not tracked end in an empty body or return false, so the shell gets
 * an answer without a port, dialog or report behind it. The counters start at zero and the lists
 * empty, and nothing here resets them, so a test needs a fresh object or the value it read before.
 * The echo fake also keeps an open state that the shell can query, and it draws when asked to
 * print.
 */
#pragma once
// Fakes of the main window's subsystems (ShellServices), for tests that put
// one in place of the program's own: each counts or records what the shell
// asked of it and does nothing else.
#include "ModbusLayer.h"
#include "ShellServices.h"

#include "PrintPage.h"

#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shelltest {

class FakeOnline final : public kv::shell::OnlineController {
public:
    int toggles = 0;
    // The requested modes in call order, repeats included, so a test can check the sequence and
    // not just the last one.
    std::vector<int> modes;
    void ToggleConnection(bool) override { ++toggles; }
    bool QuickConnect(bool) override { return false; }
    void CloseConnection() override {}
    void InitPackets(const std::string&) override {}
    void DnloadFlashViaKavelin() override {}
    void DnloadFlashViaModbus() override {}
    void SetRunCalMode(int m) override { modes.push_back(m); }
    void RunCalToggle() override {}
};

class FakeOptions final : public kv::shell::ProductOptions {
public:
    // Kept apart so a test can tell which of the two Show calls was made; the hardware queries
    // leave no trace.
    int features = 0, quin = 0;
    void ShowFeaturesForRaradizForm() override { ++features; }
    void ShowQuinFeaturesForRaradizForm() override { ++quin; }
    void GetHardwareFeaturesForRaradiz() override {}
    void GetQuinHardwareFeaturesForRaradiz() override {}
};

class FakeEcho final : public kv::shell::EchoCommands {
public:
    // The area of the latest print request, in inches; a null rectangle until the first one.
    QRectF printed;
    bool horizontalOpen = false;
    void InitEncryptArray() override {}
    void mnuLdVelmora_Click() override {}
    void mnuSvVelmora_Click() override {}
    bool verticalViewOpen() const override { return false; }
    void unloadVerticalView() override {}
    void mnuVelmora_Click() override {}
    bool horizontalViewOpen() const override { return horizontalOpen; }
    void unloadHorizontalView() override {}
    void showHorizontalView() override { horizontalOpen = true; }
    void showVerticalView() override {}
    void showReadingMonitor() override {}
    void showEchoInfoEditor() override {}
    void measure() override {}
    // Converts the inches to page units before drawing, so the page carries an outline where the
    // chart would stand.
    void printHorizontalChart(kv::PrintJob& job, const QRectF& inches) override {
        printed = inches;
        job.painter().drawRect(job.page().fromInches(inches));
    }
    void setTimedMeasureEnabled(bool) override {}
    void showGaugeOffline() override {}
    void prepareModeGauge() override {}
    void setModeGauge(std::uint32_t, const std::string&) override {}
    void updateGraphs() override {}
};

class FakeReports final : public kv::shell::ReportCommands {
public:
    std::vector<std::string> runs;
    void GenerateReports(const std::string& path) override { runs.push_back(path); }
};

class FakeWizards final : public kv::shell::WizardLauncher {
public:
    // massIntegration and the owner of each wizard asked for.
    std::vector<std::pair<bool, QWidget*>> runs;
    // The owner is kept as a bare pointer: compare it, but do not use it once the widget may be
    // gone.
    void runQuickStart(bool massIntegration, QWidget* owner) override { runs.emplace_back(massIntegration, owner); }
};

// No Modbus server: counts the requests to close it.
class FakeModbusLayer final : public kv::shell::ModbusLayer {
public:
    int closes = 0;
    void CloseSvrApp() override { ++closes; }
    void ShowSvrApp(bool) override {}
    void watchdogTick() override {}
    void shutdown() override {}
};

} // namespace shelltest
