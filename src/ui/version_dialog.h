#pragma once

#include <QDialog>

struct AppState;
class QLabel;
class QPushButton;

// The about window: product title, version and icon, and the project's home
// page and mail address.
//
// Controls:
//   lblName / lblVer  product and version   cmdURL / cmdMail  home page / e-mail   cmdEnd  close
class VersionDialog : public QDialog {
    Q_OBJECT

public:
    static const QString kHomePage;
    static const QString kMailAddress; // as a mailto URI

    // The icon is the one of the window that opens it.
    explicit VersionDialog(AppState &app, QWidget *parent = nullptr);

    static void run(AppState &app, QWidget *parent);

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void showHintFor(const QObject *control);

    QPushButton *m_cmdURL;
    QPushButton *m_cmdMail;
    QLabel *m_lblMsg;
};
