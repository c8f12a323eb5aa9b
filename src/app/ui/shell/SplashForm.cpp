/*
 * Draws a frameless start-up form and steers its short life with one single-shot timer and the
 * input handlers. Start shows it and arms the timer; a timeout, a click or a key leads to End,
 * where m_ended lets the first caller through and drops the others. The fades run in blocking
 * loops on the GUI thread.
 */
#include "app/ui/shell/SplashForm.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tq::ui {

SplashForm::SplashForm(std::function<void()> onEnd, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_onEnd(std::move(onEnd)) {
    setObjectName("frmSplash");
    setFocusPolicy(Qt::StrongFocus);
    auto* frame = new QFrame(this);
    frame->setObjectName("Frame1");
    frame->setFrameStyle(QFrame::Box);
    // Clicks on the frame and its labels fall through to the form, whose mousePressEvent ends the
    // splash.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* v = new QVBoxLayout(frame);
    auto* product = new QLabel(QApplication::applicationName(), frame);
    product->setObjectName("lblProductName");
    QFont f("Times New Roman", 40);
    f.setItalic(true);
    product->setFont(f);
    product->setStyleSheet("color: blue");
    v->addWidget(product, 0, Qt::AlignCenter);
    v->addWidget(new QLabel("Production-cost and market simulation of power systems", frame), 0, Qt::AlignCenter);
    v->addWidget(new QLabel("ZUQ Tarvolen(TM)", frame), 0, Qt::AlignCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    resize(520, 260);
    if (QGuiApplication::platformName() != "offscreen") setWindowOpacity(0.0);
    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { End(false); });
}

void SplashForm::Fade(int from, int to) {
    // Platforms without window opacity (offscreen) show the form at once.
    if (QGuiApplication::platformName() == "offscreen") return;
    const int step = from < to ? 25 : -25;
    // Fade(0, 250) sets eleven opacities, 0, 25 up to 250; Fade(255, 5) also sets eleven and stops
    // at 5, so End still has to hide the form.
    for (int alpha = from; step > 0 ? alpha <= to : alpha >= to; alpha += step) {
        setWindowOpacity(alpha / 255.0);
        repaint();
    }
}

void SplashForm::Start() {
    show();
    Fade(0, 250);
    setFocus();
    m_timer->start();
}

void SplashForm::mousePressEvent(QMouseEvent*) { End(true); }
void SplashForm::keyPressEvent(QKeyEvent*) { End(true); }

void SplashForm::End(bool byUser) {
    if (byUser) m_timer->stop();
    if (m_ended) return;
    // Set before the fade and the callback, so a further call to End returns early.
    m_ended = true;
    m_timer->stop();
    Fade(255, 5);
    hide();
    if (m_onEnd) m_onEnd();
}

}  // namespace tq::ui
