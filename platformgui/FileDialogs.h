#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

// The program's file dialogs: Qt's own, never the desktop's, so that their texts, dates,
// sizes and kinds follow the program's locale and Qt's translations as every other window
// of the program does. UI thread only.
namespace FileDialogs {

enum class Kind
{
    Open,     // an existing file
    Save,     // a file to write; an existing one is confirmed first
    Folder,   // an existing folder
};

// The dialog, not yet shown; filter as QFileDialog takes it (ignored for a folder).
std::unique_ptr<QFileDialog> Make(Kind kind, QWidget *parent, const QString &caption, const QString &path,
                                  const QString &filter = QString());
// Runs the dialog modally: the chosen path, empty when cancelled.
QString Run(QFileDialog &dialog);

} // namespace FileDialogs
