// A dialog whose window frame and Escape act as its Cancel: reject() closes
// it only when the Cancel handler agrees (it may ask, roll back, or refuse).
#pragma once

#include <QDialog>

#include <functional>
#include <utility>

namespace tq::ui {

class CancelGuardedDialog : public QDialog {
public:
    using QDialog::QDialog;
    // True from the handler closes the dialog; without one it just closes.
    void SetCancel(std::function<bool()> cancel) { m_cancel = std::move(cancel); }
    void reject() override {
        if (!m_cancel || m_cancel()) QDialog::reject();
    }

private:
    std::function<bool()> m_cancel;
};

}  // namespace tq::ui
