#pragma once

#include <QDialog>

class QLineEdit;

// "项目属性": one test item's name, unit, male and female normal ranges and class. In edit
// mode (bAdd 0, a built-in item) name and class cannot be changed.
class CItemPropDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 201;
    static constexpr int IDC_NAME = 1015;
    static constexpr int IDC_UNIT = 1016;
    static constexpr int IDC_MALE_NORMAL = 1017;
    static constexpr int IDC_FEMALE_NORMAL = 1018;
    static constexpr int IDC_CLASS = 1019;

    explicit CItemPropDlg(QWidget *parent = nullptr);

    QLineEdit *edit(int id) const;

    // Fields set before the dialog runs and read after OK.
    QString strName;
    QString strUnit;
    QString strMaleNormal;
    QString strFemaleNormal;
    QString strClass;
    int bAdd = 1;

    // Sets the edits from the fields and applies the mode; the caller runs it before the
    // dialog shows.
    void OnInitDialog();

public slots:
    void accept() override;
};
