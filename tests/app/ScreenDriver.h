#pragma once
// Drives the screens of the real root window as the user does: controls found by object name (also
// inside repeaters and popups), clicks, typing, combo-box choices, the message dialog. Used with the
// shell on the test project server's administration fixture.

#include "ShellFixture.h"
#include "TestLimit.h"

#include <QQuickItem>
#include <QtTest>

namespace testutils {

class ScreenDriver
{
public:
    explicit ScreenDriver(Shell& shell) : shell(shell) {}

    // The object named so under root: QObject children and visual children both, so that repeater
    // delegates and the contents of popups are found too. Most items are both, and are searched once:
    // searched again on every level, a page's deeper items would be searched thousands of times.
    static QObject* findNamed(QObject* root, const QString& name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QObject* child : root->children()) {
            if (QObject* found = findNamed(child, name))
                return found;
        }
        if (auto* item = qobject_cast<QQuickItem*>(root)) {
            const QList<QQuickItem*> visual = item->childItems();
            for (QQuickItem* child : visual) {
                if (child->parent() == root)
                    continue;
                if (QObject* found = findNamed(child, name))
                    return found;
            }
        }
        return nullptr;
    }

    // The stack takes no input while a page slides in or out.
    bool settled() const
    {
        return QTest::qWaitFor([&] { return !shell.stack()->property("busy").toBool(); }, untilTestLimit);
    }

    QString currentName() const { return shell.current() ? shell.current()->objectName() : QString(); }

    // Waits until the named screen is on top.
    bool waitForScreen(const QString& name) const
    {
        return QTest::qWaitFor([&] { return currentName() == name; }, untilTestLimit) && settled();
    }

    // Waits until a screen with this title is on top.
    bool waitForTitle(const QString& title) const
    {
        return QTest::qWaitFor(
                   [&] { return shell.current() && shell.current()->property("title").toString() == title; },
                   untilTestLimit) &&
               settled();
    }

    QQuickItem* control(const QString& name) const
    {
        auto* item = qobject_cast<QQuickItem*>(findNamed(shell.current(), name));
        if (!item)
            qWarning() << "no control" << name << "on" << currentName();
        return item;
    }

    QVariant property(const QString& name, const char* property) const
    {
        QQuickItem* item = control(name);
        return item ? item->property(property) : QVariant();
    }
    QString text(const QString& name) const { return property(name, "text").toString(); }
    bool enabled(const QString& name) const { return property(name, "enabled").toBool(); }
    bool checked(const QString& name) const { return property(name, "checked").toBool(); }
    bool visible(const QString& name) const
    {
        QQuickItem* item = control(name);
        return item && item->isVisible();
    }

    void click(const QString& name) const
    {
        QQuickItem* item = control(name);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(item->isVisible(), untilTestLimit);
        shell.click(item);
    }

    // Replaces a text field's text by typing: a click, select all, then the keys.
    void type(const QString& name, const QString& text) const
    {
        QQuickItem* field = control(name);
        QVERIFY(field);
        shell.click(field);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), untilTestLimit);
        QTest::keyClick(shell.window, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(shell.window, Qt::Key_Delete);
        for (const QChar c : text)
            QTest::keyClick(shell.window, c.toLatin1());
    }

    // The texts a combo box offers, in order.
    QStringList choices(const QString& name) const
    {
        QStringList out;
        QQuickItem* box = control(name);
        if (!box)
            return out;
        const int count = box->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QString text;
            QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
            out << text;
        }
        return out;
    }

    // Chooses a row of a combo box as its popup does: the index, then the activated signal.
    void choose(const QString& name, const QString& text) const
    {
        QQuickItem* box = control(name);
        QVERIFY(box);
        const int row = choices(name).indexOf(text);
        QVERIFY2(row >= 0, qPrintable(text));
        box->setProperty("currentIndex", row);
        QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, row)));
    }

    QObject* message() const { return shell.find("msgDlg"); }
    bool messageShown() const
    {
        return QTest::qWaitFor([&] { return message()->property("opened").toBool(); }, untilTestLimit);
    }
    QString messageTitle() const { return message()->property("title").toString(); }
    QString messageText() const
    {
        return message()->findChild<QObject*>("dlgMessage")->property("text").toString();
    }
    // Presses one of the message dialog's answer buttons ("dlgYes", "dlgNo").
    void answer(const QString& button) const
    {
        auto* item = qobject_cast<QQuickItem*>(findNamed(message(), button));
        QVERIFY(item);
        shell.click(item);
        QTRY_VERIFY_WITH_TIMEOUT(!message()->property("visible").toBool(), untilTestLimit);
    }
    void closeMessage() const
    {
        Shell::invoke(message(), "close");
        QTRY_VERIFY_WITH_TIMEOUT(!message()->property("visible").toBool(), untilTestLimit);
    }

private:
    Shell& shell;
};

// The query items of a recorded request of the test server, by name (the last value of each).
inline QMap<QString, QString> paramsOf(const QJsonObject& request)
{
    QMap<QString, QString> out;
    for (const QJsonValue p : request.value("params").toArray())
        out.insert(p.toArray().at(0).toString(), p.toArray().at(1).toString());
    return out;
}

} // namespace testutils
