#pragma once

#include "plugins/textexport/CBindItem.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

namespace TextExport {

// The export page ("导出结果"): which values go out, in which order, under which codes.
// Works on a clone of the bindings; the sheet takes it back when confirmed.
class CExportPage : public QWidget
{
    Q_OBJECT

public:
    CExportPage(Flavour flavour, const QString &dbName, QWidget *parent = nullptr);
    ~CExportPage() override;

    // Fills the lists from Data.mdb and the bindings (call once, before showing).
    void OnInitDialog();
    // Rebuilds the edited set from the rows in their shown order.
    void OnApply();

    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void OnBrowse();

    qint32 m_bAsk = 1;
    QString m_strFile;
    std::unique_ptr<CBindItems> m_pItems;    // the edited set
    CBindItems m_removed;                     // taken out while the page is open
    int m_nFirstVisc = -1;
    int m_nViscCount = 0;

private:
    void AddEntries(const QList<QListWidgetItem *> &entries);
    void AddRow(CBindItem *item);
    CBindItem *Selected() const;
    void ShowSelected();
    void StoreText();

    Flavour m_flavour;
    QString m_dbName;
    QCheckBox *m_ask;
    QLineEdit *m_file;
    QListWidget *m_available;
    QListWidget *m_selected;
    QLineEdit *m_code;
    QLabel *m_englishLabel;
    QLineEdit *m_english;
};

// Ivren's import page ("导入病人信息"): the file and the TestData column of each of its
// columns, in order.
class CImportPage : public QWidget
{
    Q_OBJECT

public:
    explicit CImportPage(const QString &dbName, QWidget *parent = nullptr);

    void OnInitDialog();
    void OnApply();

    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void OnBrowse();

    qint32 m_bAsk = 1;
    QString m_strFile;
    QStringList m_strFields;

private:
    void AddEntries(const QList<QListWidgetItem *> &entries);

    QString m_dbName;
    QCheckBox *m_ask;
    QLineEdit *m_file;
    QListWidget *m_available;
    QListWidget *m_selected;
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
