/*
 * Lets the operator choose between one workbook and a workbook per batch, and pick the items to
 * upload. Edits stay in the dialog's own members; the caller reads them only after the dialog was
 * accepted, so cancelling changes nothing. The application object is held as a const reference and
 * supplies the starting values and the item names. Before a chooser for a file or folder opens,
 * and again on OK, the typed text is moved from the controls into the members.
 */
#include "plugins/kobrin/CConfigDlg.h"

#include "platform/CPrompter.h"
#include "plugins/kobrin/CKobrinApp.h"
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace Kobrin {

// The application object must outlive the dialog, because ChooseItems still reads item names
// through the reference.
CConfigDlg::CConfigDlg(const CKobrinApp &app, QWidget *parent)
    : QDialog(parent), m_nMode(app.m_nMode), m_strFile(app.m_strFile), m_strFolder(app.m_strFolder),
      m_strItems(app.m_strItems),
      m_oneFile(new QRadioButton(QStringLiteral("将数据保存在同一文件中,自动命名工作单"), this)),
      m_fileByDate(new QRadioButton(QStringLiteral("将数据保存在不同文件中,自动按日期命名"), this)),
      m_file(new QLineEdit(app.m_strFile, this)), m_folder(new QLineEdit(app.m_strFolder, this)), m_app(app)
{
    setWindowTitle(QStringLiteral("配置"));
    m_oneFile->setObjectName(QStringLiteral("1012"));
    m_fileByDate->setObjectName(QStringLiteral("1013"));
    auto *modes = new QButtonGroup(this);
    // The button ids equal the values of m_nMode: 0 for one file, 1 for a file per batch.
    modes->addButton(m_oneFile, 0);
    modes->addButton(m_fileByDate, 1);
    (m_nMode == 1 ? m_fileByDate : m_oneFile)->setChecked(true);
    m_file->setObjectName(QStringLiteral("1000"));
    m_folder->setObjectName(QStringLiteral("1002"));

    // Builds a button, names it by its control number and connects it to a member function. The
    // browse buttons, recognised by their "..." text, are kept narrow.
    const auto button = [this](const QString &text, const char *id, void (CConfigDlg::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(id));
        if (text == QStringLiteral("..."))
            b->setMaximumWidth(40);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_oneFile, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件名称"), this), 1, 0, 1, 2);
    grid->addWidget(m_file, 2, 0);
    grid->addWidget(button(QStringLiteral("..."), "1001", &CConfigDlg::ChooseFile), 2, 1);
    grid->addWidget(m_fileByDate, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件保存位置"), this), 4, 0, 1, 2);
    grid->addWidget(m_folder, 5, 0);
    grid->addWidget(button(QStringLiteral("..."), "1003", &CConfigDlg::ChooseFolder), 5, 1);
    grid->addWidget(button(QStringLiteral("配置上传项目..."), "1018", &CConfigDlg::ChooseItems), 6, 0, 1, 2,
                    Qt::AlignLeft);
    grid->addWidget(OkCancelBox(this), 7, 0, 1, 2);
    setMinimumWidth(420);
}

// Refreshes the members from the controls, so the choosers start from what was just typed rather
// than from the values at opening.
void CConfigDlg::TakeControls()
{
    m_nMode = m_fileByDate->isChecked() ? 1 : 0;
    m_strFile = m_file->text();
    m_strFolder = m_folder->text();
}

void CConfigDlg::ChooseFile()
{
    TakeControls();
    QString path = CPrompter::instance().saveFileName(
        this, QString(), m_strFile, QStringLiteral("Excel 工作簿 (*.xlsx);;所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    // The extension is added only when there is none: "results" becomes "results.xlsx", while
    // "results.xls" stays as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // Only the edit field changes here; m_strFile follows at the next TakeControls.
    m_file->setText(path);
}

void CConfigDlg::ChooseFolder()
{
    TakeControls();
    const QString path = CPrompter::instance().chooseFolder(this, QString(), m_strFolder);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isDir()) {
        AfxMessageBox(QStringLiteral("请选择一个有效的目录."));
        return;
    }
    m_folder->setText(path);
}

// A database failure is reported, yet the chooser still opens with the names gathered up to then.
// The dialog's list changes only if the chooser is accepted.
void CConfigDlg::ChooseItems()
{
    QStringList available;
    try {
        m_app.ItemNames(available);
    } catch (...) {
        PlugIn::ReportException(std::current_exception(), 1);
    }
    CUploadDlg dialog(available, m_strItems, nullptr);
    if (dialog.exec() == QDialog::Accepted)
        m_strItems = dialog.Chosen();
}

// Only the single-file mode needs a name. An empty folder is accepted because StartWorkbook then
// uses the documents folder. Returning early keeps the dialog open.
void CConfigDlg::accept()
{
    TakeControls();
    if (m_nMode == 0 && m_strFile.isEmpty()) {
        AfxMessageBox(QStringLiteral("请指定一个文件名."));
        m_file->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace Kobrin
