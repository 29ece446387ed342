#pragma once

#include "platform/CPrompter.h"

// The prompter that shows real dialogs: QMessageBox, QFileDialog, QPrintDialog and the
// desktop's opener (xdg-open). Calls from other threads are carried to the UI thread.
class CGuiPrompter : public CPrompter
{
public:
    int messageBox(const QString &text, const QString &caption, UINT type) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    bool printDialog(QPrinter *printer, QWidget *parent) override;
    bool openUrl(const QUrl &url) override;
    bool chooseColor(QWidget *parent, quint32 &colour) override;
    bool chooseDataSource(QWidget *parent, const QStringList &dataSources,
                          QString &connectString) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &path) override;
};

// Makes the GUI prompter the program's default one. Call once, after the QApplication.
void InstallGuiPrompter();
