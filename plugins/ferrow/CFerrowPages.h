#pragma once

#include "plugins/ferrow/CFerrowApp.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

namespace Ferrow {

// The popup menu of "新建": which test kind the new set answers.
enum MenuId { ID_HEMORHEOLOGY = 32771, ID_SEDIMENTATION = 32772 };

// Which binding dialog a page opens.
enum class BindTarget { His, Lis };

// Opens a binding dialog on set (the page's working copy) with the LIS connect string
// and the item code whose report items it offers; true on OK.
using EditBindings = std::function<bool(QWidget *parent, BindTarget target, const QString &dbName,
                                        const QString &lisConnect, const QString &itemCode,
                                        SiteLink::CBindItems &set)>;

// What both pages share: the connect string with its "..." button, the upload switch,
// and the list of binding sets with "新建", "更改" and "删除".
class CSetsPage : public QWidget
{
    Q_OBJECT

public:
    ~CSetsPage() override;

    void OnNew();
    void OnChange();
    void OnDelete();
    // The controls' values into the members, and back.
    virtual void TakeValues();
    virtual void ShowValues();
    void ShowSets();

    QString m_strConnect;    // as stored: the edit shows its password masked
    qint32 m_bUpload = 0;
    BindSets m_sets;         // clones, the application's until OK

    // The binding dialog; tests replace it.
    EditBindings m_editBindings;
    // Runs the "新建" menu at a screen point: the chosen item's id, 0 when none. Tests
    // replace it.
    std::function<int(QMenu &, const QPoint &)> m_runMenu;

    QLineEdit *ConnectEdit() const { return m_connect; }
    QListWidget *SetList() const { return m_list; }
    QPushButton *NewButton() const { return m_new; }
    QPushButton *ChangeButton() const { return m_change; }
    QPushButton *DeleteButton() const { return m_delete; }
    QPushButton *ChooseButton() const { return m_choose; }

protected:
    CSetsPage(const QString &name, const QString &dbName, QWidget *parent);
    // The item code of a test kind (the HIS page's) and the LIS connect string.
    virtual QString ItemCode(int testKind) const = 0;
    virtual QString LisConnect() const = 0;
    virtual BindTarget Target() const = 0;
    // A set's line in the list: its table name and test kind.
    virtual QString LineOf(const SiteLink::CBindItems &set) const;
    // The test kind a new set answers, from the "新建" menu; false when none was chosen.
    virtual bool ChooseTestKind(int &testKind);
    // Chooses a data source for the page's connect string: the connection stays open
    // for refilling lists, then closes.
    void Choose(const std::function<void(Odbc::CConnection &)> &fill);

    // A combo of names with the codes remembered per row, and the edit the code goes to.
    struct Choice
    {
        QComboBox *names = nullptr;
        QLineEdit *code = nullptr;
        QStringList codes;
    };
    void OnChoice(Choice &choice);
    // A choice's name and code into texts, and back (inside m_showing).
    static void TakeChoice(const Choice &choice, QString &name, QString &code);
    static void ShowChoice(Choice &choice, const QString &name, const QString &code);
    // Fills lists on a connection of the page's own connect string (none without one); a
    // database error is shown. Then shows the values.
    void FillFromSource(const std::function<void(Odbc::CConnection &)> &fill);
    static void Fill(Choice &choice, Odbc::CConnection &connection, const QString &sql,
                     const QString &nameColumn, const QString &codeColumn);
    void Connect(Choice &choice);

    QString m_strDBName;
    QGridLayout *m_grid;
    QLineEdit *m_connect;
    QPushButton *m_choose;
    QCheckBox *m_upload;
    QListWidget *m_list;
    QPushButton *m_new;
    QPushButton *m_change;
    QPushButton *m_delete;
    bool m_showing = false;
};

class CLisProp;

// The HIS page (dialog 107 "HIS").
class CHisProp : public CSetsPage
{
    Q_OBJECT

public:
    CHisProp(const QString &dbName, QWidget *parent = nullptr);

    // The choice lists: items from the LIS's COMBINE, departments from the HIS. Runs
    // when the page is first shown, at each activation and after "...".
    void FillLists();
    void OnChoose();
    void TakeValues() override;
    void ShowValues() override;

    QString m_strHemoItemName, m_strHemoItemCode;
    QString m_strSedItemName, m_strSedItemCode;
    QString m_strDeptName, m_strDeptCode;
    CLisProp *m_pLisPage = nullptr;

    Choice m_dept, m_hemo, m_sed;

protected:
    QString ItemCode(int testKind) const override;
    QString LisConnect() const override;
    BindTarget Target() const override { return BindTarget::His; }
    void showEvent(QShowEvent *event) override;
};

// The LIS page (dialog 1004 "LIS").
class CLisProp : public CSetsPage
{
    Q_OBJECT

public:
    CLisProp(const QString &dbName, QWidget *parent = nullptr);

    // The instrument list from INSTRMT: first shown and after "..." only.
    void FillInstruments();
    void OnChoose();
    void TakeValues() override;
    void ShowValues() override;

    QString m_strInstrumentName, m_strInstrumentCode;
    CHisProp *m_pHisPage = nullptr;
    Choice m_instrument;

protected:
    QString ItemCode(int testKind) const override;
    QString LisConnect() const override { return m_strConnect; }
    BindTarget Target() const override { return BindTarget::Lis; }
    void showEvent(QShowEvent *event) override;

private:
    void FillInstruments(Odbc::CConnection &connection);
    bool m_filled = false;
};

// The sheet "配置" of a site link: its HIS page and a LIS page on clones of the
// application's settings. Each link fills and takes its HIS page's own fields.
class CSiteLinkSheet : public QDialog
{
    Q_OBJECT

public:
    QTabWidget *Tabs() const { return m_tabs; }

protected:
    CSiteLinkSheet(const QString &name, QWidget *parent);
    // Shows the pages as tabs "HIS" and "LIS" with what both links keep alike taken from
    // app; the HIS page's own fields are set before.
    void Load(CSetsPage *his, CLisProp *lis, const SiteLink::CSiteLinkApp &app);
    // Takes the pages' values and stores what both links keep alike into app.
    void Store(SiteLink::CSiteLinkApp &app);

    QTabWidget *m_tabs;

private:
    CSetsPage *m_hisPage = nullptr;
    CLisProp *m_lisPage = nullptr;
};

// Runs a link's sheet over parent; OK takes its values into app and rewrites the
// settings file.
template <class Sheet, class App>
void RunSheet(App &app, QWidget *parent)
{
    Sheet sheet(app, parent);
    if (sheet.exec() != QDialog::Accepted)
        return;
    sheet.Apply(app);
    app.SaveSettings();
}

// Ferrow's sheet.
class CFerrowSheet : public CSiteLinkSheet
{
    Q_OBJECT

public:
    CFerrowSheet(const CFerrowApp &app, QWidget *parent = nullptr);
    // The pages' values into the application (OK).
    void Apply(CFerrowApp &app);

    CHisProp *HisPage() const { return m_his; }
    CLisProp *LisPage() const { return m_lis; }

private:
    CHisProp *m_his;
    CLisProp *m_lis;
};

// The binding dialogs of the site links, as the pages open them.
bool OpenBindingDialog(QWidget *parent, BindTarget target, const QString &dbName,
                       const QString &lisConnect, const QString &itemCode, SiteLink::CBindItems &set);

} // namespace Ferrow
