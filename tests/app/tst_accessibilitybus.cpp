// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// What an assistive tool asks of the program over the accessibility bus, as a
// screen reader asks it: from a connection of its own, to objects that the
// toolkit makes itself. The program's refusals behind a modal box stand in
// front of the toolkit's answers there, where the toolkit puts its objects;
// should a release of the toolkit put them elsewhere, this test fails rather
// than the refusals silently stop.
//
// It runs on an X server and buses of its own, started before the application
// (the toolkit speaks to the bus on X11 and Wayland only), so that no session
// of the user's is read or changed.

#include "controls/accessibility.h"
#include "controls/drivelist.h"
#include "otherwindows.h"
#include "trywait.h"
#include "windows/selection/form3.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a program of the test's session may take to say where it can be
// reached, in milliseconds.
constexpr int StartBound = 60000;

// A program of the test's session, ended with the test. One that tells on its
// standard output where it can be reached (a display number, a bus address)
// is waited for until it has said so.
class Helper
{
public:
    enum class Says { Address, Nothing };

    explicit Helper(std::vector<std::string> command, Says says = Says::Address)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<char *> arguments;
        arguments.reserve(command.size() + 1);
        for (std::string &argument : command)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        if (posix_spawnp(&m_pid, arguments.front(), &actions, nullptr, arguments.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        // The first line it writes; nothing if it ends first or says nothing
        // within the bound.
        const QDeadlineTimer deadline(StartBound);
        pollfd output{ends[0], POLLIN, 0};
        char character = 0;
        while (m_pid > 0 && says == Says::Address && poll(&output, 1, int(deadline.remainingTime())) == 1
               && read(ends[0], &character, 1) == 1 && character != '\n')
            m_said += character;
        close(ends[0]);
    }

    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    ~Helper()
    {
        if (m_pid <= 0)
            return;
        // Asked to end, and made to where it does not within the bound, so
        // that the test's own end cannot hang on it.
        kill(m_pid, SIGTERM);
        const QDeadlineTimer deadline(quillmark::test::WaitBound);
        while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                return;
            }
            usleep(10000);
        }
    }

    [[nodiscard]] const std::string &said() const { return m_said; }

private:
    pid_t m_pid = -1;
    std::string m_said;
};

} // namespace

class AccessibilityBusTest : public QObject
{
    Q_OBJECT

public:
private slots:
    void initTestCase();
    void requestsBehindAModalBoxAreRefused_data();
    void requestsBehindAModalBoxAreRefused();

private:
    // The program's name on the accessibility bus, as its registry lists
    // the applications there; nothing before the program is listed.
    [[nodiscard]] QString programOnTheBus() const;

    QDBusConnection m_tool{QString()};
    QString m_program;
};

void AccessibilityBusTest::initTestCase()
{
    accessibility::install();
    // A screen reader finds the accessibility bus as the program does, by
    // asking the session bus for it.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    QDBusMessage address;
    QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(
        (address = QDBusConnection::sessionBus().call(ask)).type() == QDBusMessage::ReplyMessage, 60000);
    m_tool = QDBusConnection::connectToBus(address.arguments().value(0).toString(), QStringLiteral("assistive-tool"));
    QVERIFY2(m_tool.isConnected(), qPrintable(m_tool.lastError().message()));
    QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 60000);
    QUILLMARK_TRY_VERIFY_WITH_TIMEOUT(!(m_program = programOnTheBus()).isEmpty(), 60000);
}

QString AccessibilityBusTest::programOnTheBus() const
{
    const QDBusMessage children = m_tool.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
        QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return {};
    const auto listed = children.arguments().constFirst().value<QDBusArgument>();
    QString program;
    listed.beginArray();
    while (!listed.atEnd() && program.isEmpty()) {
        QDBusObjectPath root;
        listed.beginStructure();
        listed >> program >> root;
        listed.endStructure();
    }
    listed.endArray();
    return program;
}

void AccessibilityBusTest::requestsBehindAModalBoxAreRefused_data()
{
    QTest::addColumn<bool>("boxUp");
    QTest::newRow("no box: granted") << false;
    QTest::newRow("behind the box: refused") << true;
}

// The drive list's drop-down, an object the toolkit makes and answers for
// itself, asked to drop down as a screen reader asks.
void AccessibilityBusTest::requestsBehindAModalBoxAreRefused()
{
    QFETCH(bool, boxUp);
    OtherWindows others;
    form3 dialog(others.suiteDisplay());
    dialog.show();
    // A real X server, which may take a while on a loaded machine.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, quillmark::test::WaitBound));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quillmark"), QStringLiteral("Loading, Please Wait!"));
    box.setWindowModality(Qt::ApplicationModal);
    if (boxUp) {
        box.show();
        QUILLMARK_TRY_COMPARE(QApplication::activeModalWidget(), &box);
    }

    QAccessibleInterface *drives = QAccessible::queryAccessibleInterface(dialog.Drive1);
    QVERIFY(drives && drives->actionInterface());
    const int showMenu =
        int(drives->actionInterface()->actionNames().indexOf(QAccessibleActionInterface::showMenuAction()));
    QVERIFY(showMenu >= 0);
    // Objects stand on the bus under the protocol's path, by their ids.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(drives));
    QDBusMessage request = QDBusMessage::createMethodCall(m_program, path, QStringLiteral("org.a11y.atspi.Action"),
                                                          QStringLiteral("DoAction"));
    request << showMenu;
    // Asked without waiting, so that the program can answer meanwhile.
    QDBusPendingCall call = m_tool.asyncCall(request);
    QUILLMARK_TRY_VERIFY(call.isFinished());
    const QDBusPendingReply<bool> answer = call;
    QVERIFY2(!answer.isError(), qPrintable(answer.error().message()));
    QCOMPARE(answer.value(), !boxUp);
    if (boxUp) {
        QVERIFY(!dialog.Drive1->view()->isVisible());
    } else {
        QUILLMARK_TRY_VERIFY(dialog.Drive1->view()->isVisible());
        dialog.Drive1->hidePopup();
    }
}

// The X server and the buses, then the application on them.
int main(int argc, char *argv[])
{
    const Helper xServer({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    const Helper session({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    if (xServer.said().empty() || session.said().empty()) {
        std::fputs("FAIL!  : the test's X server or session bus did not start within 60 s\n", stderr);
        return 1;
    }
    setenv("DISPLAY", (":" + xServer.said()).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", session.said().c_str(), 1);
    // The accessibility bus and its registry, found through the session bus.
    const Helper launcher({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, Helper::Says::Nothing);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    QApplication application(argc, argv);
    AccessibilityBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibilitybus.moc"
