#pragma once

#include "plugins/textexport/CBindItem.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace TextExport {

// What both pages share: the ask box, the file with its "..." button, the list of what
// may be chosen and the drag list of what was chosen, between them the four move buttons.
class CListPage : public QWidget
{
    Q_OBJECT

public:
    // Adds the selected entries of the available list, or all of them.
    void OnAdd();
    void OnAddAll();
    virtual void OnRemove() = 0;
    virtual void OnRemoveAll() = 0;
    // The file-open dialog over the file edit.
    void OnBrowse();

    qint32 m_bAsk = 1;
    QString m_strFile;

protected:
    CListPage(const QString &title, const QString &askText, const QString &fileLabel,
              const QString &availableLabel, const QString &selectedLabel, QWidget *parent);
    // Appends entries of the available list, in their order.
    virtual void AddEntries(const QList<QListWidgetItem *> &entries) = 0;
    // The ask flag and the file into the controls, and back.
    void ShowCommon();
    void TakeCommon();

    QGridLayout *m_grid;
    QCheckBox *m_ask;
    QLineEdit *m_file;
    QListWidget *m_available;
    QListWidget *m_selected;
};

// The export page ("导出结果"): which values go out, in which order, under which codes.
// Works on a clone of the bindings; the sheet takes it back when confirmed.
class CExportPage : public CListPage
{
    Q_OBJECT

public:
    CExportPage(Flavour flavour, const QString &dbName, QWidget *parent = nullptr);
    ~CExportPage() override;

    // Fills the lists from Data.mdb and the bindings (call once, before showing).
    void OnInitDialog();
    // Rebuilds the edited set from the rows in their shown order.
    void OnApply();
    void OnRemove() override;
    void OnRemoveAll() override;

    std::unique_ptr<CBindItems> m_pItems;    // the edited set
    CBindItems m_removed;                     // taken out while the page is open
    int m_nFirstVisc = -1;
    int m_nViscCount = 0;

protected:
    void AddEntries(const QList<QListWidgetItem *> &entries) override;

private:
    void AddRow(CBindItem *item);
    CBindItem *Selected() const;
    void ShowSelected();
    void StoreText();

    Flavour m_flavour;
    QString m_dbName;
    QLineEdit *m_code;
    QLabel *m_englishLabel;
    QLineEdit *m_english;
};

// Ivren's import page ("导入病人信息"): the file and the TestData column of each of its
// columns, in order.
class CImportPage : public CListPage
{
    Q_OBJECT

public:
    explicit CImportPage(const QString &dbName, QWidget *parent = nullptr);

    void OnInitDialog();
    void OnApply();
    void OnRemove() override;
    void OnRemoveAll() override;

    QStringList m_strFields;

protected:
    void AddEntries(const QList<QListWidgetItem *> &entries) override;

private:
    QString m_dbName;
};

// The property sheet "配置": tabs over the pages, OK and Cancel, no Apply.
class CConfigSheet : public QDialog
{
    Q_OBJECT

public:
    explicit CConfigSheet(QWidget *parent = nullptr);
    void AddPage(QWidget *page, const QString &title);
    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
};

} // namespace TextExport
