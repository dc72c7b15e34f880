/*
 * Both ends of the close handshake between two programs that share a Reports folder. The reports
 * side takes the lock file, then listens on a socket named after the folder; a complete request is
 * queued in waiting_ and signalled, and is answered once the owner has finished closing. The
 * asking side connects, sends the request and waits, falling back on the lock file whenever the
 * socket gives no answer. The owner must call release before answerCloseRequests, so that the
 * folder is free when the client goes on.
 */
#include "ReportsInstance.h"

#include "LogCategories.h"
#include "ProgramDirectory.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>

#include <csignal>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kv {
namespace {

const QByteArray kCloseRequest = "CLOSE\n";
const QByteArray kCloseAnswer = "CLOSED\n";

// Both programs hash this text, so different spellings of one folder must come out alike:
// "/a/./Reports/" and "/a/Reports" both give "/a/Reports". A lone "/" is kept.
QString canonicalFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
    if (ec) p = dir;
    QString s = QString::fromStdString(p.lexically_normal().string());
    while (s.size() > 1 && s.endsWith('/')) s.chop(1);
    return s;
}

bool processAlive(qint64 pid) {
    // To kill, 0 and negative numbers mean process groups, so they must not get that far.
    if (pid <= 0) return false;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means that it exists
    // but belongs to another user, which counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;
}

} // namespace

QString reportsServerName(const std::filesystem::path& reportsDir) {
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(reportsDir).toUtf8(), QCryptographicHash::Sha1).toHex();
    // The user id keeps users apart, and 20 hex digits of the hash keep the name short however
    // deep the folder lies.
    return QStringLiteral("kv_rpt_%1_%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(20)));
}

std::filesystem::path reportsLockFile(const std::filesystem::path& reportsDir) {
    return reportsDir / kReportsLockFileName;
}

bool isReportsRunning(const std::filesystem::path& reportsDir) {
    // This object only reads the lock file and never takes the lock.
    QLockFile lock(QString::fromStdString(reportsLockFile(reportsDir).string()));
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app)) return false;
    return processAlive(pid);
}

bool closeRunningReports(const std::filesystem::path& reportsDir, int timeoutMs) {
    const QString name = reportsServerName(reportsDir);
    // A negative time would make a QDeadlineTimer that never expires, so it becomes 0: one attempt
    // without waiting.
    QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)))) {
            socket.write(kCloseRequest);
            socket.flush();
            QByteArray reply;
            while (!reply.contains('\n')) {
                if (deadline.hasExpired()) return false;
                // False means either a timeout or a lost connection. Only the lost connection
                // leaves the loop; a timeout goes round to the deadline test.
                if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                    reply += socket.readAll();
                    if (socket.state() != QLocalSocket::ConnectedState) break;
                    continue;
                }
                reply += socket.readAll();
            }
            if (reply.startsWith(kCloseAnswer.trimmed())) return true;
            // The program went away without an answer.
            return !isReportsRunning(reportsDir);
        }
        // Nobody listening: either none runs or one is just starting.
        if (!isReportsRunning(reportsDir)) return true;
        if (deadline.hasExpired()) return false;
        // acquire takes the lock before it listens, so a starting program can be locked but not
        // yet reachable; a short pause and a fresh socket cover that gap.
        QThread::msleep(20);
    }
}

bool closeRunningReports(int timeoutMs) {
    return closeRunningReports(kv::programDirectory() / "Reports", timeoutMs);
}

ReportsInstance::ReportsInstance(std::filesystem::path reportsDir, QObject* parent)
    : QObject(parent), dir_(std::move(reportsDir)) {}

ReportsInstance::~ReportsInstance() { release(); }

bool ReportsInstance::acquire() {
    if (lock_) return true;
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(reportsLockFile(dir_).string()));
    // A live holder keeps its lock however long it runs; a dead one's lock
    // is taken over.
    lock->setStaleLockTime(0);
    // Nothing is stored in lock_ or removed from the socket name until the lock is ours, so a
    // failed call cannot disturb the running holder.
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    const QString name = reportsServerName(dir_);
    // We hold the lock, so a socket of that name is left over from an
    // instance that has closed or died.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ReportsInstance::onNewConnection);
    if (!server_->listen(name))
        qCWarning(kv::lcReports).noquote() << "KV_RPT: cannot listen for close requests:" << server_->errorString();
    return true;
}

void ReportsInstance::release() {
    // The server closes while the lock is still held, so it cannot interfere with the socket of a
    // next holder. Connections already accepted stay open for the later answer.
    if (server_) server_->close();
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

void ReportsInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces, such as "CLO" and "SE\n", so the bytes are collected
            // on the socket until a newline comes. The 64-byte limit stops a client that never
            // sends one.
            QByteArray data = socket->property("kvData").toByteArray() + socket->readAll();
            if (data.size() > 64) {  // not one of ours
                socket->abort();
                return;
            }
            socket->setProperty("kvData", data);
            if (!data.contains('\n')) return;
            if (data == kCloseRequest) {
                // Queued before the signal, because a directly connected slot may call
                // answerCloseRequests before emit returns.
                waiting_.push_back(socket);
                emit closeRequested();
            } else {
                socket->abort();
            }
        });
    }
}

void ReportsInstance::answerCloseRequests() {
    for (const QPointer<QLocalSocket>& socket : waiting_) {
        // Sockets delete themselves on disconnect, which clears the QPointer of a client that gave
        // up waiting.
        if (!socket || socket->state() != QLocalSocket::ConnectedState) continue;
        socket->write(kCloseAnswer);
        socket->flush();
        // The program may exit right after this, so the bytes are pushed out here, for at most a
        // second per client, and not left to the event loop.
        socket->waitForBytesWritten(1000);
    }
    waiting_.clear();
}

} // namespace kv
