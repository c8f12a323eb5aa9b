// The look of a form: a test named "*Screenshot*" opens the form on a real
// case, calls ShowForScreenshot and so checks that the form shows. In the
// Xvfb run (TQ_SCREENSHOT_DIR set, the real X11 platform) the picture is
// saved there as <name>.png for review; offscreen nothing is saved.
#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

// Shows the widget (non-modally), waits until the window system exposes it,
// checks that it fits the screen's available area and saves its picture.
// The widget stays shown; the caller closes it.
inline void ShowForScreenshot(QWidget& widget, const std::string& name) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, 5000)) << name << " was not shown";
    QTest::qWait(100);
    EXPECT_TRUE(widget.isVisible()) << name;
    if (const QScreen* screen = widget.screen(); screen && qEnvironmentVariableIsSet("TQ_SCREENSHOT_DIR")) {
        const QRect area = screen->availableGeometry();
        EXPECT_LE(widget.frameGeometry().width(), area.width()) << name << " is wider than the screen";
        EXPECT_LE(widget.frameGeometry().height(), area.height()) << name << " is taller than the screen";
    }
    const QString dir = qEnvironmentVariable("TQ_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(widget.grab().save(path)) << "could not save " << path.toStdString();
}
