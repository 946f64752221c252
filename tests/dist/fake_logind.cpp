// A stand-in for systemd-logind on a private bus, as much of it as xss-lock uses: one session
// for every caller, lock and idle hints that are only recorded, and sleep inhibitors that are
// never needed. xss-lock asserts on a missing session the moment the screen saver turns on,
// and a CI machine has no logind.
//   cl_fake_logind BUS_ADDRESS     prints "ready" once it owns org.freedesktop.login1
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

class Manager : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit Manager(QObject* parent) : QDBusAbstractAdaptor(parent) {}

public slots:
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(kSessionPath); }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kSessionPath); }
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        QDBusUnixFileDescriptor descriptor(fds[0]);  // dups it
        ::close(fds[0]);
        return descriptor;  // the write end stays open: the lock holds until we end
    }

signals:
    void PrepareForSleep(bool start);
};

class Session : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    explicit Session(QObject* parent) : QDBusAbstractAdaptor(parent) {}

public slots:
    void SetLockedHint(bool) {}
    void SetIdleHint(bool) {}

signals:
    void Lock();
    void Unlock();
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-system"));
    if (!bus.isConnected()) return 1;
    QObject managerObject;
    QObject sessionObject;
    new Manager(&managerObject);
    new Session(&sessionObject);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &managerObject) ||
        !bus.registerObject(kSessionPath, &sessionObject) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_logind.moc"
