#pragma once

// Modal dialogs block the test that opens them: this queues what the test
// does with one (answer it, close it) to run as soon as it shows.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

// Runs `act` on the modal dialog of type Dialog once it shows.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}
