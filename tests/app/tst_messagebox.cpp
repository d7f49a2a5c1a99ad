// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "runtime/application.h"
#include "trywait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// A style that puts its icons on the buttons of dialogs, as some desktops' do.
class IconsOnButtons : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Runs a step once a message box is up, from inside its loop, then dismisses it.
void whenBoxOpens(const std::function<void(QMessageBox &)> &step)
{
    QTimer::singleShot(0, [step] {
        QUILLMARK_TRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto &box = *qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QUILLMARK_TRY_VERIFY(box.isVisible());
        step(box);
        box.buttons().constFirst()->click();
    });
}

// The text as a reader meets it: the marks that only steer where lines break
// taken out.
QString asRead(QString text)
{
    return text.remove(QChar(0x2060)).replace(QChar::Nbsp, QLatin1Char(' '));
}

// Where the lines of the text break when it is laid out that wide: the
// position in the text as read at which each line after the first starts.
QList<qsizetype> lineStarts(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.textStart() > 0)
            starts << asRead(text.left(line.textStart())).size();
    }
    layout.endLayout();
    return starts;
}

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pathsStayWhole_data();
    void pathsStayWhole();
    void noIconOnTheWaitingMessage();
    void boxTakesTheKeyboardBack();
};

void MessageBoxTest::initTestCase()
{
    QApplication::setStyle(new IconsOnButtons);
}

// A folder named in a box's text is never split over two lines, whatever the
// width it is laid out at: a line breaks before it or after it.
void MessageBoxTest::pathsStayWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");

    QTest::newRow("folder") << "The picture \"dynaTable.bmp\" cannot be shown: it was not found in "
                               "/home/user/suite/views/of/the/last/run."
                            << "/home/user/suite/views/of/the/last/run.";
    QTest::newRow("folder with spaces") << "The picture \"ranCases.bmp\" cannot be shown: it was not found in "
                                           "/home/user/My Suites/run 12/views."
                                        << "/home/user/My Suites/run 12/views.";
    QTest::newRow("drive") << "The picture \"zoomInBox.bmp\" cannot be shown: it was not found in "
                              R"(Z:\home\user\suite-2\views_of\the-last.run.)"
                           << R"(Z:\home\user\suite-2\views_of\the-last.run.)";
    QTest::newRow("named file") << "The picture \"/srv/suite/views/structView.bmp\" cannot be shown: it is cut short."
                                << "\"/srv/suite/views/structView.bmp\"";
}

void MessageBoxTest::pathsStayWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    const qsizetype start = text.indexOf(path);
    QVERIFY(start > 0);
    const qsizetype end = start + path.size();

    bool seen = false;
    whenBoxOpens([&](QMessageBox &box) {
        seen = true;
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(asRead(label->text()), text);
        const QFontMetrics metrics(label->font());
        // The box is wide enough for the path on a line of its own...
        QVERIFY2(label->width() >= metrics.horizontalAdvance(asRead(path)),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(metrics.horizontalAdvance(path))));
        // ...and no width splits it, from its own up to twice the box's.
        for (int width = metrics.horizontalAdvance(asRead(path)) + 2; width <= 2 * label->width(); width += 3) {
            for (const qsizetype lineStart : lineStarts(label->text(), label->font(), width))
                QVERIFY2(lineStart <= start || lineStart >= end,
                         qPrintable(QStringLiteral("a line starts at %1 of the path, %2 pixels wide")
                                        .arg(lineStart - start)
                                        .arg(width)));
        }
        // Screen readers read the text as written.
        QCOMPARE(label->accessibleName(), text);
    });
    runtime::message(text);
    QVERIFY(seen);
}

// The waiting message shows no icon, nor one on its button under a style
// that puts icons on dialogs' buttons.
void MessageBoxTest::noIconOnTheWaitingMessage()
{
    bool seen = false;
    whenBoxOpens([&](QMessageBox &box) {
        seen = true;
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QVERIFY(box.iconPixmap().isNull());
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY(box.buttons().constFirst()->icon().isNull());
        // A dialog's frame: nothing to minimize or maximize it with.
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    });
    runtime::message(QStringLiteral("Loading, Please Wait!"));
    QVERIFY(seen);
}

// Where another window of the program takes the keyboard while a box is up
// (a click on a window that the box blocks), the box takes it back, so that
// Return and Escape still reach it.
void MessageBoxTest::boxTakesTheKeyboardBack()
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    QList<QWindow *> focused;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [&](QWindow *window) { focused << window; });
    bool seen = false;
    whenBoxOpens([&](QMessageBox &box) {
        QUILLMARK_TRY_COMPARE(QGuiApplication::focusWindow(), box.windowHandle());
        other.activateWindow();
        QUILLMARK_TRY_VERIFY(focused.contains(other.windowHandle()) && focused.constLast() == box.windowHandle());
        QCOMPARE(QGuiApplication::focusWindow(), box.windowHandle());
        seen = true;
    });
    runtime::message(QStringLiteral("Loading, Please Wait!"));
    QVERIFY(seen);
}

QTEST_MAIN(MessageBoxTest)
#include "tst_messagebox.moc"
