// The captions a form shows: the texts of its labels, the titles of its
// frames and the captions of its buttons, each list in the form's order.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

namespace tq::test {

struct Captions {
    std::vector<std::string> labels;   // non-empty label texts
    std::vector<std::string> frames;   // frame titles, empty ones included
    std::vector<std::string> buttons;  // push button captions
};

inline Captions FormCaptions(const QWidget* form) {
    Captions c;
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (!l->text().isEmpty()) c.labels.push_back(l->text().toStdString());
    for (const QGroupBox* g : form->findChildren<QGroupBox*>()) c.frames.push_back(g->title().toStdString());
    for (const QPushButton* b : form->findChildren<QPushButton*>()) c.buttons.push_back(b->text().toStdString());
    return c;
}

}  // namespace tq::test
