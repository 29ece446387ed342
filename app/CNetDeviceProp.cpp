/*
 * Lists the plug-ins with a check box each, showing whether they are enabled. Ticking a box
 * changes only the list; OnOK then copies the states to the plug-ins and to the settings store.
 * Both OnOK and OnProperties go from a row back to its plug-in through PlugInOf. The page refers
 * to the caller's vector and settings, which must outlive it.
 */
#include "app/CNetDeviceProp.h"

#include "app/CNetDevice.h"
#include "model/AppSettings.h"
#include "platform/CMailbox.h"
#include "platform/CSettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CNetDeviceProp::CNetDeviceProp(std::vector<std::unique_ptr<CNetDevice>> &plugIns, CSettingsStore &settings,
                               QWidget *parent)
    : CSettingsPage(parent), m_plugIns(plugIns), m_settings(settings)
{
    setObjectName(QStringLiteral("CNetDeviceProp"));
    auto *note = new QLabel(
        QStringLiteral("下面是可供选择的传输方式,请选中传输方式以告诉程序使用哪种方式传输."), this);
    note->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_NET_LIST));
    m_properties = new QPushButton(QStringLiteral("属性"), this);
    m_properties->setObjectName(QString::number(IDC_PROPERTIES));

    for (const auto &plugIn : m_plugIns) {
        auto *entry = new QListWidgetItem(plugIn->Description(), m_list);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(plugIn->bEnabled ? Qt::Checked : Qt::Unchecked);
        // The row carries the plug-in's address as a plain integer; it owns nothing and is checked
        // by PlugInOf before use.
        entry->setData(Qt::UserRole, QVariant::fromValue(quintptr(plugIn.get())));
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_properties);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    connect(m_properties, &QPushButton::clicked, this, &CNetDeviceProp::OnProperties);
    // The signal's item and column are not needed: OnProperties works from the selection, as for
    // the button.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CNetDeviceProp::OnProperties);
}

// Gives the plug-in of a row, or null for no row or an address no longer in the vector. The stored
// address is only compared, not dereferenced, so a row left from a removed plug-in does no harm.
CNetDevice *CNetDeviceProp::PlugInOf(QListWidgetItem *entry) const
{
    if (!entry)
        return nullptr;
    const auto *plugIn = reinterpret_cast<CNetDevice *>(entry->data(Qt::UserRole).value<quintptr>());
    for (const auto &held : m_plugIns) {
        if (held.get() == plugIn)
            return held.get();
    }
    return nullptr;
}

void CNetDeviceProp::OnProperties()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // With nothing selected, PlugInOf gets null and the command does nothing.
    if (CNetDevice *plugIn = PlugInOf(selected.isEmpty() ? nullptr : selected.first()))
        plugIn->DoConfig(CMailbox::handleOf(this));
}

void CNetDeviceProp::OnOK()
{
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *entry = m_list->item(i);
        CNetDevice *plugIn = PlugInOf(entry);
        if (!plugIn)
            continue;
        plugIn->bEnabled = entry->checkState() == Qt::Checked;
        // The key is built from the plug-in's description, so one that changes its description
        // starts with a new key. The value is 1 for enabled and 0 for disabled.
        m_settings.WriteProfileInt(AppSettings::kNetDevice,
                                   AppSettings::kNetDeviceCheckPrefix + plugIn->Description(),
                                   plugIn->bEnabled ? 1 : 0);
    }
}
