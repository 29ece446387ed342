#pragma once

#include <QIdentityProxyModel>

// Stands between a file dialog's views and its file-system model: sizes, folder kinds and
// dates are shown in the program's locale (QLocale()), which the model itself does not
// use (it takes the system's, English where none is chosen).
class CLocaleFileProxy : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A file's size as the dialog shows it: "10 字节", "120.56 kB".
    static QString SizeText(qint64 bytes);
};
