#pragma once

#include "plugins/ferrow/CFerrowPages.h"
#include "plugins/gallin/CGallinApp.h"

// Gallin's configuration: Ferrow's pages with one order item, its lists from the HIS's
// dictionaries, and sets without a test kind (no "新建" menu, listed by table name).
namespace Gallin {

class CLisProp;

// The HIS page (dialog 107 "HIS").
class CHisProp : public Ferrow::CSetsPage
{
    Q_OBJECT

public:
    CHisProp(const QString &dbName, QWidget *parent = nullptr);

    // The order items from LAB_ITEM_DICT and the departments from DEPT_DICT: when the
    // page is first shown, at each activation, and after "..." on the chosen connection.
    void FillLists();
    void OnChoose();
    void TakeValues() override;
    void ShowValues() override;

    QString m_strItemName, m_strItemCode;
    QString m_strDeptName, m_strDeptCode;

    Choice m_item, m_dept;

protected:
    QString ItemCode(int) const override { return m_strItemCode; }
    // The HIS binding dialog reads the HIS.
    QString LisConnect() const override { return m_strConnect; }
    Ferrow::BindTarget Target() const override { return Ferrow::BindTarget::His; }
    QString LineOf(const SiteLink::CBindItems &set) const override { return set.m_strTableName; }
    bool ChooseTestKind(int &testKind) override;
    void showEvent(QShowEvent *event) override;

private:
    void FillLists(Odbc::CConnection &his);
};

// The LIS page (dialog 1004 "LIS"): Ferrow's, with the HIS page's order item.
class CLisProp : public Ferrow::CLisProp
{
    Q_OBJECT

public:
    CLisProp(const QString &dbName, QWidget *parent = nullptr);

    CHisProp *m_pGallinHisPage = nullptr;

protected:
    QString ItemCode(int testKind) const override;
    QString LineOf(const SiteLink::CBindItems &set) const override { return set.m_strTableName; }
    bool ChooseTestKind(int &testKind) override;
};

// The sheet "配置" on clones of the application's settings.
class CGallinSheet : public Ferrow::CSiteLinkSheet
{
    Q_OBJECT

public:
    CGallinSheet(const CGallinApp &app, QWidget *parent = nullptr);
    // The pages' values into the application (OK).
    void Apply(CGallinApp &app);

    CHisProp *HisPage() const { return m_his; }
    CLisProp *LisPage() const { return m_lis; }

private:
    CHisProp *m_his;
    CLisProp *m_lis;
};

// Gallin's binding dialogs: its own HIS dialog, the shared LIS dialog.
bool OpenBindingDialog(QWidget *parent, Ferrow::BindTarget target, const QString &dbName,
                       const QString &connect, const QString &itemCode, SiteLink::CBindItems &set);

} // namespace Gallin
