#pragma once

// Test helper: acts on a modal window once it is up.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

// Does `act` with the modal window of type W once it is up; a window still
// open after that is closed after a while, so that a failing test ends.
template <typename W>
void whenShown(std::function<void(W *)> act, int attempts = 200)
{
    QTimer::singleShot(10, [act, attempts] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window) {
            if (attempts > 0)
                whenShown<W>(act, attempts - 1);
            else
                QTest::qFail("the window did not open", __FILE__, __LINE__);
            return;
        }
        QApplication::setActiveWindow(window);
        act(window);
        QTimer::singleShot(5000, window, [window] {
            if (window->isVisible()) {
                qWarning("closing a window that the test left open");
                static_cast<QDialog *>(window)->done(-1);
            }
        });
    });
}
