/*
 * Lists the template files of a folder by name, opens them and keeps the name of the default
 * template. RefreshTemplateList fills the name list and the name-to-file map, on which loading,
 * the menu and the choice dialog depend, so it must run before they can offer anything. Menu
 * entries carry an index into that list and reach the designer through the opener callback.
 */
#include "templates/CPTDocTemplate.h"

#include "platform/CPrompter.h"
#include "templates/CPTDoc.h"
#include "templates/CPTSelTmpDlg.h"
#include "templates/TemplateHost.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

const char *const kEntryProperty = "hemraTemplateEntry";
// Shared by all instances, which is why the static accessors can reach it.
QString g_defaultName;

} // namespace

CPTDocTemplate::CPTDocTemplate(const QString &folder) : m_folder(folder)
{
}

CPTDocTemplate::~CPTDocTemplate() = default;

void CPTDocTemplate::RefreshTemplateList()
{
    m_names.clear();
    m_files.clear();
    QDir dir(m_folder);
    // The folder's own order, every letter case of the extension, the real names kept.
    const QStringList files = dir.entryList({QStringLiteral("*.ptp")}, QDir::Files, QDir::Unsorted | QDir::IgnoreCase);
    for (const QString &file : files) {
        // Makes sure that the four characters cut off below really are the extension.
        if (!file.endsWith(QStringLiteral(".ptp"), Qt::CaseInsensitive))
            continue;
        const QString name = file.left(file.size() - 4);
        m_names.append(name);
        // Where file names are case-sensitive, "a.ptp" and "a.PTP" both list as "a"; the first one
        // found is the file that opens.
        if (!m_files.contains(name))
            m_files.insert(name, file);
    }
    // No style chosen yet (there was no template): the first one saved becomes the style,
    // as the first listed one does at start-up.
    if (g_defaultName.isEmpty() && !m_names.isEmpty())
        g_defaultName = m_names.first();
    TemplateHost::instance().TemplateListChanged();
}

QString CPTDocTemplate::PathOf(const QString &name) const
{
    const auto it = m_files.constFind(name);
    return it == m_files.cend() ? QString() : QDir(m_folder).filePath(*it);
}

std::unique_ptr<CPTDoc> CPTDocTemplate::LoadTemplateByName(const QString &name)
{
    if (!m_names.contains(name)) {
        AfxMessageBox(QStringLiteral("没有这个打印模板, 请重新选择一个打印模板!"), MB_ICONSTOP);
        return nullptr;
    }
    auto doc = std::make_unique<CPTDoc>();
    if (!doc->OnOpenDocument(PathOf(name)))
        return nullptr;   // the open has shown its message; no document stays bound to the file
    return doc;
}

std::unique_ptr<CPTDoc> CPTDocTemplate::LoadDefaultTemplate()
{
    return LoadTemplateByName(g_defaultName);
}

QString CPTDocTemplate::DefaultTemplateName()
{
    return g_defaultName;
}

void CPTDocTemplate::SetDefaultTemplateName(const QString &name)
{
    g_defaultName = name;
}

void CPTDocTemplate::InitDefaultTemplateName(const QString &stored)
{
    // A stored name is taken without checking it against the list; if it is not listed,
    // LoadTemplateByName reports that later.
    g_defaultName = stored.isEmpty() && !m_names.isEmpty() ? m_names.first() : stored;
}

QStringList CPTDocTemplate::TemplateMenuTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_names.size() && i < kMenuEntries; ++i) {
        QString name = m_names[i];
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The tenth entry gets the digit 0 and the eleventh 1 again. The name is inserted last, so
        // a "%1" inside it is not taken for a placeholder.
        texts.append(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(name));
    }
    return texts;
}

void CPTDocTemplate::UpdateTemplateMenu(QMenu *menu)
{
    // Stays null when no ordinary action follows the old entries; insertAction then appends at the
    // end.
    QAction *before = nullptr;
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!actions[i]->property(kEntryProperty).isValid())
            continue;
        if (!before) {
            // The entries go where the first old one was.
            for (qsizetype j = i + 1; j < actions.size() && !before; ++j) {
                if (!actions[j]->property(kEntryProperty).isValid())
                    before = actions[j];
            }
        }
        menu->removeAction(actions[i]);
        // Deletion waits for the event loop, so an action whose signal is still being handled is
        // not destroyed under it.
        actions[i]->deleteLater();
    }
    const QStringList texts = TemplateMenuTexts();
    auto add = [&](const QString &text, int id) {
        auto *action = new QAction(text, menu);
        // The property is how the next rebuild recognises the entries it has to replace.
        action->setProperty(kEntryProperty, id);
        action->setStatusTip(QStringLiteral("打开该样式"));
        menu->insertAction(before, action);
        return action;
    };
    if (texts.isEmpty()) {
        add(QStringLiteral("(空)"), ID_TEMPLATE_FIRST)->setEnabled(false);
        return;
    }
    for (int i = 0; i < texts.size(); ++i) {
        QAction *action = add(texts[i], ID_TEMPLATE_FIRST + i);
        // The index is looked up in m_names when the entry is chosen, so the menu must be rebuilt
        // after a rescan. The library must outlive these entries.
        QObject::connect(action, &QAction::triggered, menu, [this, i] { OpenTemplate(i); });
    }
}

void CPTDocTemplate::SetTemplatePlaceholder(QAction *action)
{
    action->setProperty(kEntryProperty, ID_TEMPLATE_FIRST);
}

bool CPTDocTemplate::OpenTemplate(int index)
{
    if (index >= m_names.size() || !m_opener)
        return false;
    // A negative index passes the check above and hands the opener an empty path, which stands for
    // a new template.
    m_opener(index < 0 ? QString() : PathOf(m_names[index]));
    return true;
}

bool CPTDocTemplate::OpenTemplateFile(const QString &path)
{
    if (!m_opener)
        return false;
    m_opener(path);
    return true;
}

bool CPTDocTemplate::ChooseDefaultTemplate(QWidget *parent, const std::function<int(QDialog &)> &runModal)
{
    CPTSelTmpDlg dialog(m_names, g_defaultName, parent);
    const int result = runModal ? runModal(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.strName == g_defaultName)
        return false;
    g_defaultName = dialog.strName;
    TemplateHost::instance().TemplateListChanged();   // the report-style boxes show it
    return true;
}
