#pragma once
// One reports program per Reports folder, and the main program's request to
// close it.
//
// The running reports program holds a lock file in its folder
// ("KV_RPT.lock") and listens on a local socket whose name both programs
// derive from the folder (reportsServerName). The main program, before it
// writes new report tables, calls closeRunningReports: the reports program
// then saves its title texts, deletes rprt.mdb and the five tables, frees
// the lock, and only then answers, so the tables are gone when the call
// returns true. Only the same user can connect.
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace kv {

// Name of the lock file inside the Reports folder.
inline constexpr const char* kReportsLockFileName = "KV_RPT.lock";

QString reportsServerName(const std::filesystem::path& reportsDir);
std::filesystem::path reportsLockFile(const std::filesystem::path& reportsDir);

// Whether a live reports program holds the folder's lock.
bool isReportsRunning(const std::filesystem::path& reportsDir);

// Asks the reports program of reportsDir, if one runs, to close, and waits
// up to timeoutMs for its answer (which comes after its tables and database
// are deleted). True when none runs or it has closed; false when one runs
// and did not answer in time. Blocks the caller (no event processing).
bool closeRunningReports(const std::filesystem::path& reportsDir, int timeoutMs);
// The same for the Reports folder below the program directory.
bool closeRunningReports(int timeoutMs);

// The reports program's side.
class ReportsInstance : public QObject {
    Q_OBJECT
public:
    explicit ReportsInstance(std::filesystem::path reportsDir, QObject* parent = nullptr);
    ~ReportsInstance() override;

    // Takes the folder's lock and starts listening; false when another
    // reports program holds it (nothing is changed then).
    bool acquire();
    // Stops listening and frees the lock; safe to call twice.
    void release();
    // Tells every client that asked to close that the close is done.
    void answerCloseRequests();

signals:
    // A client asked the program to close.
    void closeRequested();

private:
    void onNewConnection();

    std::filesystem::path dir_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    std::vector<QPointer<QLocalSocket>> waiting_;
};

} // namespace kv
