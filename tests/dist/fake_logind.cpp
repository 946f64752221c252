// A stand-in for systemd-logind on a private bus, as much of it as xss-lock uses: one session
// for every caller, lock and idle hints that are only recorded, and sleep inhibitors that are
// never needed. xss-lock asserts on a missing session the moment the screen saver turns on,
// and a CI machine has no logind.
//   cl_fake_logind BUS_ADDRESS     prints "ready" once it owns org.freedesktop.login1, and
//                                  "session" when a client asks for its session
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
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
    QDBusObjectPath GetSession(const QString&) { return AnswerSession(); }
    QDBusObjectPath GetSessionByPID(uint) { return AnswerSession(); }
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        QDBusUnixFileDescriptor descriptor(fds[0]);  // dups it
        ::close(fds[0]);
        return descriptor;  // the write end stays open: the lock holds until we end
    }

signals:
    void PrepareForSleep(bool start);

private:
    static QDBusObjectPath AnswerSession() {
        std::printf("session\n");
        std::fflush(stdout);
        return QDBusObjectPath(kSessionPath);
    }
};

// The session answers every call alike: the hints are only recorded by a real logind.
class SessionObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Session\">"
            "<method name=\"SetLockedHint\"><arg type=\"b\" direction=\"in\"/></method>"
            "<method name=\"SetIdleHint\"><arg type=\"b\" direction=\"in\"/></method>"
            "<signal name=\"Lock\"/><signal name=\"Unlock\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("GetAll"))
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
        else
            connection.send(message.createReply());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake-system"));
    if (!bus.isConnected()) return 1;
    QObject managerObject;
    SessionObject session;
    new Manager(&managerObject);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &managerObject) ||
        !bus.registerVirtualObject(kSessionPath, &session) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_logind.moc"
