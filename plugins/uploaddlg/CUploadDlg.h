#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QListWidget;

// The "确定" and "取消" buttons of the upload plug-ins' dialogs, wired to accept and reject.
QDialogButtonBox *OkCancelBox(QDialog *dialog);

// The upload-item chooser of the upload plug-ins: the available items on the left, the
// chosen ones on the right in output order (dragged into another order); OK takes the
// chosen list.
class CUploadDlg : public QDialog
{
public:
    CUploadDlg(const QStringList &available, const QStringList &chosen, QWidget *parent = nullptr);

    QStringList Chosen() const;

    void AddSelected();
    void AddAll();
    void RemoveCurrent();
    void RemoveAll();

    QListWidget *availableList() const { return m_available; }
    QListWidget *chosenList() const { return m_chosen; }

private:
    void Append(const QString &item);

    QListWidget *m_available;
    QListWidget *m_chosen;
};
