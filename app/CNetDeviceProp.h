#pragma once

#include "app/CSettingsPage.h"

#include <memory>
#include <vector>

class CNetDevice;
class CSettingsStore;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The plug-in page "网络传输": the loaded plug-ins with a check box each (enabled or not)
// and "属性", which opens the selected plug-in's own settings.
class CNetDeviceProp : public CSettingsPage
{
    Q_OBJECT

public:
    static constexpr int IDC_NET_LIST = 1020;
    static constexpr int IDC_PROPERTIES = 1082;

    CNetDeviceProp(std::vector<std::unique_ptr<CNetDevice>> &plugIns, CSettingsStore &settings,
                   QWidget *parent = nullptr);

    void OnOK() override;

    QListWidget *List() const { return m_list; }
    QPushButton *PropertiesButton() const { return m_properties; }
    // "属性" or a double-click: the selected plug-in's DoConfig over this page.
    void OnProperties();

private:
    CNetDevice *PlugInOf(QListWidgetItem *entry) const;

    std::vector<std::unique_ptr<CNetDevice>> &m_plugIns;
    CSettingsStore &m_settings;
    QListWidget *m_list = nullptr;
    QPushButton *m_properties = nullptr;
};
