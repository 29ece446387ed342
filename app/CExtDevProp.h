#pragma once

#include "app/CSettingsPage.h"

#include <memory>
#include <vector>

class CExtDevice;
class CSettingsStore;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The driver page "血沉仪": the loaded driver modules with their state, started, stopped
// and configured from a row's menu or by a double-click, and the offset added to the
// sample numbers the instruments report ("ESR Delta").
class CExtDevProp : public CSettingsPage
{
    Q_OBJECT

public:
    static constexpr int IDC_DEVICE_LIST = 1020;
    static constexpr int IDC_ESR_DELTA = 1015;
    static constexpr int ID_DEVICE_START = 32772;
    static constexpr int ID_DEVICE_STOP = 32773;
    static constexpr int ID_DEVICE_CONFIG = 32774;

    CExtDevProp(std::vector<std::unique_ptr<CExtDevice>> &devices, CSettingsStore &settings, int &esrDelta,
                QWidget *parent = nullptr);

    void OnOK() override;

    QTreeWidget *List() const { return m_list; }
    QLineEdit *EsrDeltaEdit() const { return m_delta; }
    // The row's menu, its entries enabled by the module's state; the caller owns it.
    QMenu *MakeRowMenu(QTreeWidgetItem *row);
    // A menu entry chosen on a row.
    void OnRowCommand(QTreeWidgetItem *row, int id);

private:
    CExtDevice *DeviceOf(QTreeWidgetItem *row) const;
    void WriteRow(QTreeWidgetItem *row);
    void ShowState(QTreeWidgetItem *row, const QString &state);
    void OnContextMenu(const QPoint &pos);

    std::vector<std::unique_ptr<CExtDevice>> &m_devices;
    CSettingsStore &m_settings;
    int &m_esrDelta;
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_delta = nullptr;
};
