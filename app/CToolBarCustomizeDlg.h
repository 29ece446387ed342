#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// "自定义": which of the tool bar's buttons show and in what order, with a button that
// brings back the default. Entries with id 0 are separators.
class CToolBarCustomizeDlg : public QDialog
{
    Q_OBJECT

public:
    struct Button
    {
        int id;
        QString text;
    };

    // buttons: every button the tool bar can hold; shown: the ones it shows now, in
    // order; defaults: what "恢复默认" shows.
    CToolBarCustomizeDlg(const QList<Button> &buttons, const QList<int> &shown, const QList<int> &defaults,
                         QWidget *parent = nullptr);

    // The checked entries, in order.
    QList<int> Shown() const;

    QListWidget *list() const { return m_list; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    QPushButton *restoreButton() const { return m_restore; }

    void OnUp();
    void OnDown();
    void OnRestore();

private:
    void Fill(const QList<int> &shown);
    void Move(int by);
    void UpdateButtons();

    QList<Button> m_buttons;
    QList<int> m_defaults;
    QListWidget *m_list = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_restore = nullptr;
};
