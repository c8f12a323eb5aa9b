// The start-up form: fades in, stays one second or until a click or a key,
// fades out and hands over to the main window, exactly once.
#pragma once

#include <QWidget>

#include <functional>

class QTimer;

namespace tq::ui {

class SplashForm : public QWidget {
public:
    // onEnd runs once when the splash ends (timer, click or key).
    explicit SplashForm(std::function<void()> onEnd, QWidget* parent = nullptr);
    // Shows the form, fading it in; the timer starts.
    void Start();
    bool Ended() const { return m_ended; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void End(bool byUser);
    void Fade(int from, int to);

    std::function<void()> m_onEnd;
    QTimer* m_timer = nullptr;
    bool m_ended = false;
};

}  // namespace tq::ui
