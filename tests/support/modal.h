#pragma once

// Test helper: acts on a modal window once it is up.

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

// Does `act` with the modal window of type W once it is up. Whatever `act`
// did, a window still open afterwards is closed as a cancel would close it,
// so that a failed check cannot leave the test waiting.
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
        if (window->isVisible())
            static_cast<QDialog *>(window)->done(QDialog::Rejected);
    });
}
