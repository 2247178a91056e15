/*
 * Shows a modal list of the known data sources with their kind and driver, preselects the one in
 * use, and returns the name the user picked. The dialog lives on the stack of this one function;
 * OK or a double-click returns the current row's name, while Cancel, Escape, the close box or an
 * empty list return nothing.
 */
#include "ui/data_source_chooser.h"

#include "ui/window_frame.h"
#include "ui/window_helpers.h"
#include "ui/texts.h"
#include "core/texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

std::optional<QString> chooseDataSourceDialog(QWidget *parent, const QList<DataSourceInfo> &sources)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgDataSource"));
    dialog.setWindowTitle(texts::chooseDataSourceCaption());
    auto *layout = new QVBoxLayout(&dialog);
    auto *caption = new QLabel(texts::chooseDataSourcePrompt(), &dialog);
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("lstDataSource"));
    list->setHeaderLabels({texts::dataSourceHeader(), texts::driverKindHeader(), texts::driverHeader()});
    list->setRootIsDecorated(false);
    // Only the first source marked in use is remembered; later ones marked in use do not override
    // it.
    QTreeWidgetItem *inUse = nullptr;
    for (const DataSourceInfo &source : sources) {
        auto *item = new QTreeWidgetItem(list, {source.name, source.system ? texts::systemDataSource() : texts::userDataSource(), source.driver});
        // The name is kept in the item's data, and the result is read from there rather than from
        // the shown column text.
        item->setData(0, Qt::UserRole, source.name);
        if (source.inUse && !inUse)
            inUse = item;
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(inUse ? inUse : list->topLevelItem(0));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOk"));
    // OK is disabled when the list is empty, since there is no row to return.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(list->currentItem() != nullptr);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(texts::cancelButton());
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Escape and the close box act as a press of Cancel.
    ui::useFrameWithoutControlBox(&dialog, buttons->button(QDialogButtonBox::Cancel));
    // A double-click accepts; the result is still read from the current row.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(caption);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(520, 300);
    ui::CenterForm(&dialog);
    // Cancel, or an accept with no current row, gives nothing.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->data(0, Qt::UserRole).toString();
}
