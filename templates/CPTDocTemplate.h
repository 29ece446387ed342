#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CPTDoc;
class QAction;
class QDialog;
class QMenu;
class QWidget;

// Command ids of the template commands.
inline constexpr int ID_TEMPLATE_NEW = 32783;         // "新建(&N)..."
inline constexpr int ID_TEMPLATE_FIRST = 32785;       // the template entries, 16 of them
inline constexpr int ID_TEMPLATE_LAST = 32800;
inline constexpr int ID_CHOOSE_TEMPLATE = 32846;      // "选择打印时的报告样式"

// The template library: the "*.ptp" files of the program folder (the extension in any
// letter case), listed by name in the order the folder gives them, and the default
// template every print uses.
class CPTDocTemplate
{
public:
    static constexpr int kMenuEntries = 16;

    explicit CPTDocTemplate(const QString &folder = QString());
    ~CPTDocTemplate();

    void SetFolder(const QString &folder) { m_folder = folder; }
    const QString &Folder() const { return m_folder; }
    // Rescans the folder; without a default template yet, the first listed name becomes
    // it. The host then refills the report-style boxes.
    void RefreshTemplateList();
    const QStringList &Names() const { return m_names; }
    // The file of a listed name (its real file name), empty when not listed.
    QString PathOf(const QString &name) const;

    // A new document read from the template of that name (case counts), or null after
    // the message. The caller owns the document.
    std::unique_ptr<CPTDoc> LoadTemplateByName(const QString &name);
    std::unique_ptr<CPTDoc> LoadDefaultTemplate();

    // The default template name of the run.
    static QString DefaultTemplateName();
    static void SetDefaultTemplateName(const QString &name);
    // At start-up: the stored report style, else the first listed name.
    void InitDefaultTemplateName(const QString &stored);

    // The template menu's entries: "&N name" with "&" doubled, at most 16.
    QStringList TemplateMenuTexts() const;
    // Replaces the template entries of a menu (actions made by this function, or the
    // placeholder marked with SetTemplatePlaceholder) with one a listed template, each
    // opening it through OpenTemplate; "(空)", disabled, when there are none.
    void UpdateTemplateMenu(QMenu *menu);
    // Marks an action of a menu as the place of the template entries.
    static void SetTemplatePlaceholder(QAction *action);
    // Opens a listed template (index below 0: a new one) in the designer, which sets the
    // opener; false without one or for an index past the list.
    bool OpenTemplate(int index);
    // Opens any template file in the designer; false without an opener.
    bool OpenTemplateFile(const QString &path);
    void SetDesignerOpener(std::function<void(const QString &path)> opener) { m_opener = std::move(opener); }

    // Command 32846: the choice dialog; after OK a different name becomes the default
    // for the rest of the run (the settings are not written). runModal runs the dialog
    // (null: exec). True when the default changed.
    bool ChooseDefaultTemplate(QWidget *parent, const std::function<int(QDialog &)> &runModal = {});

private:
    QString m_folder;
    QStringList m_names;
    QHash<QString, QString> m_files;   // name -> real file name
    std::function<void(const QString &path)> m_opener;
};
