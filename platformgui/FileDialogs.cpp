/*
 * Configures Qt's file dialogs and runs them. Make() hands ownership to the caller, who passes the
 * dialog to Run() and keeps it alive until that returns.
 */
#include "platformgui/FileDialogs.h"

#include "platformgui/CLocaleFileProxy.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace FileDialogs {

std::unique_ptr<QFileDialog> Make(Kind kind, QWidget *parent, const QString &caption, const QString &path,
                                  const QString &filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, caption, path, kind == Kind::Folder ? QString() : filter);
    // The proxy model and the column layout below depend on this: a native dialog would not use
    // the proxy and would not show Qt's tree view.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case Kind::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Kind::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Kind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // The dialog is the proxy's parent and so destroys it.
    dialog->setProxyModel(new CLocaleFileProxy(dialog.get()));
    // The details (size, kind, date) whole; the name takes the rest.
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Has to follow the call without a column number, which sets the mode of every section and
        // would undo this one.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

QString Run(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    return dialog.selectedFiles().value(0);
}

} // namespace FileDialogs
