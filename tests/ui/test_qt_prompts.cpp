#include "ui/qt_prompts.h"

#include "support/modal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

class TestQtPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file dialog starts in the folder of the path it is given, lists
    // the filters by their descriptions, and hands back the path typed.
    void fileDialog()
    {
        QTemporaryDir dir;
        QtPrompts prompts(QStringLiteral("Torvel for ODBC"));
        FileDialogRequest request;
        request.title = QStringLiteral("ＣＳＶファイル");
        request.filters = {{QStringLiteral("ＣＳＶファイル(*.csv)"), QStringLiteral("*.csv")},
                           {QStringLiteral("全てのファイル(*.*)"), QStringLiteral("*.*")}};
        request.initialPath = dir.filePath(QStringLiteral("売上.csv"));
        QStringList shownFilters;
        QString folder;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            folder = dialog->directory().absolutePath();
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i)
                shownFilters << types->itemText(i);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(QStringLiteral("新しい.csv"));
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept takes the typed name
        });
        const QString chosen = prompts.chooseFile(request);
        QCOMPARE(folder, dir.path());
        QCOMPARE(shownFilters, QStringList({QStringLiteral("ＣＳＶファイル(*.csv)"), QStringLiteral("全てのファイル(*.*)")}));
        QCOMPARE(chosen, dir.filePath(QStringLiteral("新しい.csv")));

        whenShown<QFileDialog>([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        QVERIFY(prompts.chooseFile(request).isEmpty());
    }
};

QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"
