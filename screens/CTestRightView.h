#pragma once

#include <QWidget>

// The right pane of the graphic test screen: the record editor of the current record
// ("CRecordEditView", made through the view factory once the record views register it;
// empty until then), filling the whole pane.
class CTestRightView : public QWidget
{
    Q_OBJECT

public:
    explicit CTestRightView(QWidget *parent = nullptr);
    QWidget *Editor() const { return m_editor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_editor = nullptr;
};
