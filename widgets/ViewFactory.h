#pragma once

#include <QString>
#include <functional>

class QToolBar;
class QWidget;

// Views made by their class name: the screens and pages register theirs, the main frame
// and its docking panes create them. Runs on the UI thread only.
namespace ViewFactory {

using Maker = std::function<QWidget *(QWidget *parent)>;

// The child id of the main frame's central view and of a view's own tool bar.
inline constexpr int kFirstPaneId = 0xE900;
inline constexpr int kViewToolBarId = 0xE800;

void Register(const QString &className, Maker maker);
// Registers unless the class is already registered (a test's double put in first).
void RegisterOnce(const QString &className, Maker maker);
void Unregister(const QString &className);
bool IsRegistered(const QString &className);
// A new view of that class with its class name and child id set; null when no class of
// that name is registered or its maker gives none.
QWidget *Create(const QString &className, QWidget *parent, int id);

// The class name a view was made under (empty for any other widget).
QString ClassOf(const QWidget *widget);
// The child id of a widget (0 when none was given).
int IdOf(const QWidget *widget);
void SetId(QWidget *widget, int id);
// The direct child with that id, or null.
QWidget *ChildWithId(const QWidget *parent, int id);

// A view's own tool bar (the pane lays it across its top): flat, 16-pixel images with
// their text beside them, carrying the tool-bar id.
QToolBar *MakeViewToolBar(QWidget *view);

// Sends the initial update to the view and every widget inside it that has the slot
// OnInitialUpdate().
void SendInitialUpdate(QWidget *view);

} // namespace ViewFactory
