/*
 * Lists the external devices with their state and lets the operator start, stop or configure them
 * by menu or double click. Each row carries its device's address, which DeviceOf turns back into a
 * device for the other methods. Starting and stopping act and are stored at once, whatever closes
 * the page later; the serial-number offset waits for OnOK.
 */
#include "app/CExtDevProp.h"

#include "app/CExtDevice.h"
#include "model/AppSettings.h"
#include "platform/CMailbox.h"
#include "platform/CSettingsStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int kColumnWidth = 180;

} // namespace

// The devices, the settings and the offset are held by reference, so they must outlive the page.
CExtDevProp::CExtDevProp(std::vector<std::unique_ptr<CExtDevice>> &devices, CSettingsStore &settings,
                         int &esrDelta, QWidget *parent)
    : CSettingsPage(parent), m_devices(devices), m_settings(settings), m_esrDelta(esrDelta)
{
    setObjectName(QStringLiteral("CExtDevProp"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(IDC_DEVICE_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("状态")});
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(0, kColumnWidth);
    m_list->setColumnWidth(1, kColumnWidth);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_delta = new QLineEdit(this);
    m_delta->setObjectName(QString::number(IDC_ESR_DELTA));
    // The validator spans the whole int range, so negative offsets can be typed as well.
    m_delta->setValidator(new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), m_delta));
    m_delta->setText(QString::number(m_esrDelta));

    auto *deltaRow = new QHBoxLayout;
    deltaRow->addWidget(new QLabel(QStringLiteral("将外部仪传过来的序号增加"), this));
    deltaRow->addWidget(m_delta);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(deltaRow);

    for (const auto &device : m_devices) {
        auto *row = new QTreeWidgetItem(m_list);
        // Must be set before WriteRow, which finds the device through this value; without it the
        // row would stay blank.
        row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(device.get())));
        WriteRow(row);
    }

    // A double click is a shortcut for the menu's configure command and takes the same path.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        OnRowCommand(row, ID_DEVICE_CONFIG);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &CExtDevProp::OnContextMenu);
}

CExtDevice *CExtDevProp::DeviceOf(QTreeWidgetItem *row) const
{
    if (!row)
        return nullptr;
    // The stored address is just compared, never followed: the pointer handed out comes from the
    // device list itself, and a device no longer there gives null.
    const auto *device = reinterpret_cast<CExtDevice *>(row->data(0, Qt::UserRole).value<quintptr>());
    // Only a module the frame still holds.
    for (const auto &held : m_devices) {
        if (held.get() == device)
            return held.get();
    }
    return nullptr;
}

// Takes both texts afresh from the device, so it also replaces a passing state left by ShowState.
void CExtDevProp::WriteRow(QTreeWidgetItem *row)
{
    CExtDevice *device = DeviceOf(row);
    if (!device)
        return;
    row->setText(0, device->Description());
    row->setText(1, device->IsOpen() ? QStringLiteral("已启动") : QStringLiteral("停止"));
}

// Writes a passing text for the time a command runs; WriteRow puts the real state back afterwards.
void CExtDevProp::ShowState(QTreeWidgetItem *row, const QString &state)
{
    row->setText(1, state);
    // Opening may take long (a whole transfer): show the state before it starts.
    m_list->viewport()->repaint();
}

// Null for a missing row or a device no longer held. The caller owns the menu and may delete it
// before the page, which is its parent.
QMenu *CExtDevProp::MakeRowMenu(QTreeWidgetItem *row)
{
    CExtDevice *device = DeviceOf(row);
    if (!device)
        return nullptr;
    auto *menu = new QMenu(this);
    // Start and stop exclude each other, so one of them is greyed; configuring is possible in
    // either state.
    const bool open = device->IsOpen();
    auto add = [&](const char *text, int id, bool enabled) {
        QAction *action = menu->addAction(QString::fromUtf8(text));
        // The command id travels in the action's data, where OnContextMenu reads it back.
        action->setData(id);
        action->setEnabled(enabled);
    };
    add("启动", ID_DEVICE_START, !open);
    add("停止", ID_DEVICE_STOP, open);
    menu->addSeparator();
    add("配置", ID_DEVICE_CONFIG, true);
    return menu;
}

void CExtDevProp::OnContextMenu(const QPoint &pos)
{
    // pos is in viewport coordinates, as itemAt expects; a click below the last row gives null and
    // therefore no menu.
    QTreeWidgetItem *row = m_list->itemAt(pos);
    std::unique_ptr<QMenu> menu(MakeRowMenu(row));
    if (!menu)
        return;
    // exec returns null when the menu is dismissed. It runs an event loop, so OnRowCommand looks
    // the device up again instead of relying on the check made for the menu.
    if (QAction *chosen = menu->exec(m_list->viewport()->mapToGlobal(pos)))
        OnRowCommand(row, chosen->data().toInt());
}

void CExtDevProp::OnRowCommand(QTreeWidgetItem *row, int id)
{
    CExtDevice *device = DeviceOf(row);
    if (!device)
        return;
    // The setting's name contains the description, so a device whose description changes no longer
    // finds its earlier flag.
    const QString startFlag = AppSettings::kDeviceStartPrefix + device->Description();
    switch (id) {
    case ID_DEVICE_START: {
        ShowState(row, QStringLiteral("正在启动"));
        const int started = device->OpenDevice();
        // What OpenDevice returned is stored, not a fixed 1, so a return of 0 leaves the same flag
        // as a stop.
        m_settings.WriteProfileInt(AppSettings::kSettings, startFlag, started);
        break;
    }
    case ID_DEVICE_STOP:
        ShowState(row, QStringLiteral("正在停止"));
        // The device is closed before the flag is cleared, and the flag becomes 0 whatever the
        // device then reports.
        device->CloseDevice();
        m_settings.WriteProfileInt(AppSettings::kSettings, startFlag, 0);
        break;
    case ID_DEVICE_CONFIG:
        device->DoConfig(CMailbox::handleOf(this));
        break;
    default:
        // An unknown id leaves the row and the settings alone.
        return;
    }
    // Needed after each command: a start that failed goes back to the stopped text, and a
    // description changed by configuring shows up.
    WriteRow(row);
}

void CExtDevProp::OnOK()
{
    // Text that is not a number, such as an empty field or a lone minus sign, reads as 0. The
    // assignment goes through the reference, so the owner of the offset sees the new value before
    // it is stored.
    m_esrDelta = m_delta->text().toInt();
    m_settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, m_esrDelta);
}
