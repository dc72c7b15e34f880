// The "CommPort Properties" dialog offscreen: lists and tooltips, the
// settings shown, the RTS boxes, OK and Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <optional>

#include "views/PortSettingsDialog.h"
#include "TempFolder.h"
#include "UserInteraction.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Finds a control by its object name and type anywhere below the widget. A missing name, or a name
// held by a control of another type, ends the whole test program through qFatal, so callers use
// the result without a null check.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// Copies the item texts in list order, so one QCOMPARE with a string list checks the texts, their
// order and their number together.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

using kvtest::readBytes;

// Plays the connection for the dialog. A test sets online and transfer before pressing OK, and the
// counters tell afterwards what the dialog asked for. Killing ends the transfer and toggling goes
// off-line, so a dialog that asks again sees the changed state.
struct FakeLink final : PortDialogLink {
    bool online = false;
    bool transfer = false;
    int kills = 0, toggles = 0;
    bool isOnline() const override { return online; }
    bool transferRunning() const override { return transfer; }
    void KillPacketOperation() override
    {
        ++kills;
        transfer = false;
    }
    void clearTransferIndicators() override {}
    void ToggleConnection(bool) override
    {
        ++toggles;
        online = false;
    }
};

// A window closed with delete-on-close is only queued for deletion, and the tests run no event
// loop that would carry the deletion out. Sending the DeferredDelete events by hand, with a null
// receiver for all objects, makes the deletion happen here, and a QPointer can then be checked for
// null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class PortSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row. Every run gets its own
    // folder, and ini_ only names a file in it without creating one;
    // invalidNumberKeepsTheDialogOpen relies on the file being absent.
    void init()
    {
        folder_.emplace();
        ini_ = folder_->path() / "KavelinPlus_150.ini";
    }
    void cleanup()
    {
        // Windows still queued for deletion go first, while the folder their INI path points into
        // still exists.
        flushDeletes();
        folder_.reset();
    }
    void listsAndTooltips();
    void showsTheSettings_data();
    void showsTheSettings();
    void rtsBoxesFollowTheFlowChoice();
    void modemWritesZero();
    void cancelChangesNothing();
    void okOnlineDuringUpload();
    void invalidNumberKeepsTheDialogOpen();
    void openedOnce();

private:
    // Optional because the test object lives through the whole run while the folder lasts for one
    // test: init() creates it and cleanup() destroys it.
    std::optional<kvtest::TempFolder> folder_;
    fs::path ini_;
};

// Reads the controls straight after construction, without showing the window. The dialog is never
// closed here, so its delete-on-close setting cannot touch the stack object.
void PortSettingsDialogTest::listsAndTooltips()
{
    COMMPORTINFO c;
    FakeLink link;
    ScriptedUserInteraction ui;
    PortSettingsDialog d(c, link, ui, ini_);
    QCOMPARE(d.windowTitle(), QStringLiteral("CommPort Properties"));
    QVERIFY(!d.isModal());
    auto* tabs = child<QTabWidget>(&d, "tabSettings");
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Serial communication parameters"));
    // The index in this list is the port number: index 0 is the modem and index n is COM n. Other
    // tests rely on that, for example by choosing index 7 and expecting CommPort to be 7.
    QStringList ports{"Modem"};
    for (int n = 1; n <= 16; ++n) ports << QStringLiteral("COM: %1").arg(n);
    QCOMPARE(items(child<QComboBox>(&d, "cboPort")), ports);
    QCOMPARE(items(child<QComboBox>(&d, "cboSpeed")),
             (QStringList{"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600",
                          "115200"}));
    // The speed box must accept typed text, because rates outside the list are allowed; the
    // "typed" row of showsTheSettings uses 250000. The port can only be picked.
    QVERIFY(child<QComboBox>(&d, "cboSpeed")->isEditable());
    QVERIFY(!child<QComboBox>(&d, "cboPort")->isEditable());
    QCOMPARE(items(child<QComboBox>(&d, "cboDataBits")), (QStringList{"7", "8"}));
    QCOMPARE(items(child<QComboBox>(&d, "cboParity")), (QStringList{"Odd", "Even", "None"}));
    QCOMPARE(items(child<QComboBox>(&d, "cboStopBits")), (QStringList{"1", "1.5", "2"}));
    // The names are looked up as plain QWidget, so one loop covers combo boxes, edit fields, radio
    // buttons and push buttons.
    const std::pair<const char*, const char*> tips[] = {
        {"cboSpeed", "match Baud Rate to that of instrument"},
        {"cboDataBits", "Select # of bits per data character"},
        {"cboParity", "match Parity to that of instrument"},
        {"cboStopBits", "match Stop Bits with that of instrument"},
        {"txtTimeout", "max. time in msec to wait for instrument modbus response"},
        {"cboPort", "PC's serial comm. port connected to instrument"},
        {"optFlow0", "Select hardware (RTS), software or no flow control."},
        {"txtRtsKeyup", "time in msec after RTS is asserted before data is sent"},
        {"txtRtsKeydown", "time in msec after last data before RTS de-assertion"},
        {"cmdOK", "Close dialog and save changes."},
        {"cmdCancel", "Close dialog and discard changes."},
    };
    for (const auto& [name, tip] : tips) QCOMPARE(child<QWidget>(&d, name)->toolTip(), QString::fromLatin1(tip));
    QCOMPARE(child<QRadioButton>(&d, "optFlow0")->text(), QStringLiteral("None"));
    QCOMPARE(child<QRadioButton>(&d, "optFlow1")->text(), QStringLiteral("Xon/Xoff"));
    QCOMPARE(child<QRadioButton>(&d, "optFlow2")->text(), QStringLiteral("RTS"));
    QVERIFY(child<QPushButton>(&d, "cmdOK")->isDefault());
}

// QtTest pairs this table with showsTheSettings by the _data suffix. The first column is the
// stored string, the others are the texts the boxes must show for it: "115200,E,7,1.5" gives
// 115200, Even, 7 and 1.5.
void PortSettingsDialogTest::showsTheSettings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::newRow("9600") << "9600,N,8,1" << "9600" << "None" << "8" << "1";
    QTest::newRow("115200") << "115200,E,7,1.5" << "115200" << "Even" << "7" << "1.5";
    QTest::newRow("typed") << "250000,O,8,2" << "250000" << "Odd" << "8" << "2";
}

void PortSettingsDialogTest::showsTheSettings()
{
    QFETCH(QString, settings);
    COMMPORTINFO c;
    c.Settings = settings.toStdString();
    c.CommPort = 2;
    c.modbustimeout = 7000;
    FakeLink link;
    ScriptedUserInteraction ui;
    PortSettingsDialog d(c, link, ui, ini_);
    // OK closes the dialog, and with delete-on-close still set that would queue a delete of an
    // object the stack owns.
    d.setAttribute(Qt::WA_DeleteOnClose, false);  // lives on the stack here
    // QTEST compares with the named column of the current row, so each box is checked against its
    // own expected text.
    QTEST(child<QComboBox>(&d, "cboSpeed")->currentText(), "speed");
    QTEST(child<QComboBox>(&d, "cboParity")->currentText(), "parity");
    QTEST(child<QComboBox>(&d, "cboDataBits")->currentText(), "dataBits");
    QTEST(child<QComboBox>(&d, "cboStopBits")->currentText(), "stopBits");
    QCOMPARE(child<QComboBox>(&d, "cboPort")->currentText(), QStringLiteral("COM: 2"));
    QCOMPARE(child<QLineEdit>(&d, "txtTimeout")->text(), QStringLiteral("7000"));
    // OK puts the same settings back.
    d.cmdOK_Click();
    // The string is taken apart into boxes and built again from them. Equality shows that nothing
    // is lost on the way, also for 250000, which is not a list item.
    QCOMPARE(QString::fromStdString(c.Settings), settings);
    QCOMPARE(c.CommPort, int16_t(2));
}

void PortSettingsDialogTest::rtsBoxesFollowTheFlowChoice()
{
    COMMPORTINFO c;
    c.Handshaking = 2;
    FakeLink link;
    ScriptedUserInteraction ui;
    PortSettingsDialog d(c, link, ui, ini_);
    d.setAttribute(Qt::WA_DeleteOnClose, false);  // lives on the stack here
    d.show();
    auto rtsEnabled = [&] {
        return child<QLineEdit>(&d, "txtRtsKeyup")->isEnabled() && child<QLineEdit>(&d, "txtRtsKeydown")->isEnabled() &&
               child<QLabel>(&d, "lblRtsKeyup")->isEnabled() && child<QLabel>(&d, "lblRtsKeydown")->isEnabled();
    };
    // Spelled out instead of using !rtsEnabled(), which would already be true with a single
    // control disabled. This one demands that both boxes and both labels are off.
    auto rtsDisabled = [&] {
        return !child<QLineEdit>(&d, "txtRtsKeyup")->isEnabled() &&
               !child<QLineEdit>(&d, "txtRtsKeydown")->isEnabled() && !child<QLabel>(&d, "lblRtsKeyup")->isEnabled() &&
               !child<QLabel>(&d, "lblRtsKeydown")->isEnabled();
    };
    QVERIFY(child<QRadioButton>(&d, "optFlow2")->isChecked());
    QCOMPARE(d.chosen_flow(), 2);
    QVERIFY(rtsEnabled());
    // The point (6, 6) aims at the top left part of the button, near its round mark, instead of
    // the widget's centre, which mouseClick takes when no point is given.
    QTest::mouseClick(child<QRadioButton>(&d, "optFlow0"), Qt::LeftButton, {}, QPoint(6, 6));
    QCOMPARE(d.chosen_flow(), 0);
    QVERIFY(rtsDisabled());
    QTest::mouseClick(child<QRadioButton>(&d, "optFlow1"), Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(rtsDisabled());
    QTest::mouseClick(child<QRadioButton>(&d, "optFlow2"), Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(rtsEnabled());
    d.cmdOK_Click();
    QCOMPARE(c.Handshaking, int16_t(2));

    // The second dialog is neither shown nor clicked. Its RTS box must be disabled by construction
    // alone, from the default flow setting, and not just as a reaction to a click.
    COMMPORTINFO none;
    PortSettingsDialog d2(none, link, ui, ini_);
    QVERIFY(!child<QLineEdit>(&d2, "txtRtsKeyup")->isEnabled());
}

void PortSettingsDialogTest::modemWritesZero()
{
    COMMPORTINFO c;
    c.CommPort = 4;
    FakeLink link;
    ScriptedUserInteraction ui;
    // Created on the heap because closing deletes it. QPointer turns null when the object is
    // destroyed, which makes that deletion visible to the test.
    QPointer<PortSettingsDialog> d = new PortSettingsDialog(c, link, ui, ini_);
    d->show();
    child<QComboBox>(d, "cboPort")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    QCOMPARE(c.CommPort, int16_t(0));
    // No file existed before, so the writer has to create it with the section, the one key and CR
    // LF line ends, and nothing more.
    QCOMPARE(readBytes(ini_), std::string("[Communication]\r\nComport=0\r\n"));
    QVERIFY(ui.shown.empty());  // off-line: no message
    QCOMPARE(link.toggles, 0);
    flushDeletes();
    QVERIFY(d.isNull());  // closing unloads it
}

void PortSettingsDialogTest::cancelChangesNothing()
{
    {
        kvtest::writeBytes(ini_, "[Communication]\r\nComport=2\r\nDevice2=/dev/ttyUSB0\r\n");
    }
    COMMPORTINFO c;
    c.CommPort = 2;
    c.Settings = "9600,N,8,1";
    FakeLink link;
    // On-line on purpose: if Cancel applied anything, a toggle or a message box would show it.
    link.online = true;
    ScriptedUserInteraction ui;
    QPointer<PortSettingsDialog> d = new PortSettingsDialog(c, link, ui, ini_);
    d->show();
    // The new values are acceptable ones, so the unchanged result below can only come from Cancel
    // and not from a refused entry.
    child<QComboBox>(d, "cboPort")->setCurrentIndex(5);
    child<QComboBox>(d, "cboParity")->setCurrentIndex(0);
    child<QLineEdit>(d, "txtTimeout")->setText(QStringLiteral("100"));
    QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    QCOMPARE(c.CommPort, int16_t(2));
    QCOMPARE(c.Settings, std::string("9600,N,8,1"));
    // The test never sets the timeout, so 7000 is the start-up value of COMMPORTINFO, and the 100
    // typed into the box must not reach it.
    QCOMPARE(c.modbustimeout, int16_t(7000));
    QCOMPARE(readBytes(ini_), std::string("[Communication]\r\nComport=2\r\nDevice2=/dev/ttyUSB0\r\n"));
    QCOMPARE(link.toggles, 0);
    QVERIFY(ui.shown.empty());
    flushDeletes();
    QVERIFY(d.isNull());
}

// OK with a transfer running on an open connection: the transfer is killed once, the connection
// toggled once, one message shown, and the chosen port still ends up in memory and in the file.
void PortSettingsDialogTest::okOnlineDuringUpload()
{
    COMMPORTINFO c;
    FakeLink link;
    link.online = true;
    link.transfer = true;
    ScriptedUserInteraction ui;
    QPointer<PortSettingsDialog> d = new PortSettingsDialog(c, link, ui, ini_);
    d->show();
    child<QComboBox>(d, "cboPort")->setCurrentIndex(7);
    d->cmdOK_Click();
    QCOMPARE(link.kills, 1);
    QCOMPARE(link.toggles, 1);
    QCOMPARE(ui.shown.size(), size_t(1));
    QVERIFY(ui.sawText("In order to apply changes your current connection was dropped\r\n"
                       "You will need to re-connect if you want to continue to work online with the instrument !"));
    QCOMPARE(c.CommPort, int16_t(7));
    QCOMPARE(readBytes(ini_), std::string("[Communication]\r\nComport=7\r\n"));
}

void PortSettingsDialogTest::invalidNumberKeepsTheDialogOpen()
{
    COMMPORTINFO c;
    FakeLink link;
    link.online = true;
    ScriptedUserInteraction ui;
    QPointer<PortSettingsDialog> d = new PortSettingsDialog(c, link, ui, ini_);
    d->show();
    // A valid change of port goes along with one bad number. The port staying at 1 shows that the
    // fields are checked together before the first of them is stored.
    child<QComboBox>(d, "cboPort")->setCurrentIndex(9);
    child<QLineEdit>(d, "txtRtsKeydown")->setText(QStringLiteral("lots"));
    d->cmdOK_Click();
    QCOMPARE(ui.shown.size(), size_t(1));
    // The dialog stays on screen so that the user can correct the entry; the connection is left
    // alone and no INI file appears.
    QVERIFY(d->isVisible());
    QCOMPARE(c.CommPort, int16_t(1));
    QCOMPARE(link.toggles, 0);
    QVERIFY(!fs::exists(ini_));
    d->close();
}

void PortSettingsDialogTest::openedOnce()
{
    COMMPORTINFO c;
    FakeLink link;
    ScriptedUserInteraction ui;
    QWidget parent;
    // Shared by the calls to ShowCommProps as the memory of the open window. While it points to a
    // dialog the same one is returned, and it clears itself once that dialog is destroyed.
    QPointer<PortSettingsDialog> open;
    PortSettingsDialog* first = ShowCommProps(open, c, link, ui, &parent, ini_);
    QVERIFY(first && first->isVisible());
    QCOMPARE(ShowCommProps(open, c, link, ui, &parent, ini_), first);
    first->cmdCancel_Click();
    flushDeletes();
    QVERIFY(open.isNull());
    // Changed between the two openings, so index 6 shows that a new dialog takes its values from
    // COMMPORTINFO and not from the earlier window.
    c.CommPort = 6;
    PortSettingsDialog* second = ShowCommProps(open, c, link, ui, &parent, ini_);
    QCOMPARE(child<QComboBox>(second, "cboPort")->currentIndex(), 6);  // read afresh
    second->close();
}

// Supplies main() with the application object that must exist before a widget is created. The moc
// file is included below because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(PortSettingsDialogTest)
#include "link_portsettings_dialog_test.moc"
