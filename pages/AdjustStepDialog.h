#pragma once

#include <QDialog>
#include <QString>

class CDataExchange;
class QBoxLayout;
class QPushButton;

// The base of the sampling-volume wizard's four steps: each ends with the id of the
// button pressed. Forward buttons run the data exchange first and stay on a refused
// entry; Enter ends with 1 after the exchange; Escape and the close box end with 2.
class AdjustStepDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_TITLE = 1028;

    QString m_strText;   // the run's title, or the tube diameter as typed in step 1

    // The data exchange, as the buttons run it; false when an entry was refused.
    bool UpdateData(bool saveAndValidate = true);
    // What a press of the button with that id does (tests press through here too).
    void Press(int id);

public slots:
    void reject() override;

protected:
    AdjustStepDialog(int idd, const QString &title);
    virtual void DoDataExchange(CDataExchange &) {}
    // After a successful exchange for the code: false keeps the step open.
    virtual bool Validate(int) { return true; }
    // The row of buttons: ids with their texts; those in `plain` end without exchange.
    void AddButtons(QBoxLayout *layout, std::initializer_list<std::pair<int, QString>> buttons,
                    std::initializer_list<int> plain);
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<int> m_plain;
};
