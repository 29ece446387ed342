#pragma once

#include "document/IDocumentView.h"
#include "platform/ICommandTarget.h"
#include "screens/CShowRecord.h"

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CGroupView;
class CHemraDoc;
class QTabWidget;

// The tabbed record editor in the main frame's centre (form 189): the found record's items
// grouped by class, its viscosity curve and its analysis text, one tab each. Tab and
// Shift+Tab change the tab, PageUp and PageDown step through the result list (hint 12),
// each after the shown page's pending edit is written. GUI thread only.
class CQueryResultEditView : public QWidget, public IDocumentView, public ICommandTarget, public CShowRecord
{
    Q_OBJECT

public:
    static constexpr int IDD = 189;
    static constexpr int IDC_TAB = 1081;
    static constexpr int ID_PRINT = 57607;
    static constexpr int ID_FONT = 32886;
    // "Font"/"CQueryResultEditView": the pages' font as a 60-byte LOGFONT.
    static inline const QString kFontSection = QStringLiteral("Font");
    static inline const QString kFontValue = QStringLiteral("CQueryResultEditView");

    explicit CQueryResultEditView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CQueryResultEditView() override;

    void ShowRecord(CHemraRecordset *recordset) override;
    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    QTabWidget *Tabs() const { return m_tabs; }
    CGroupView *Page(int tab) const;
    CHemraRecordset *ShownRecord() const { return m_record; }
    const QStringList &ItemClasses() const { return m_classes; }
    QFont PageFont() const { return m_font; }
    // The item classes of the tested items: the fixed ones present, then the others.
    static QStringList CollectItemClasses();
    void SetPageFont(const QFont &font);
    // The stored font, when the setting holds one.
    static bool LoadStoredFont(QFont *font);

public slots:
    void OnInitialUpdate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void BuildPages();
    void OnTabChanged(int tab);
    void FillPage(int tab);
    void CommitShownPage();
    void Step(int step);
    void OnFont();
    bool IsRecordShown() const;

    QPointer<CHemraDoc> m_doc;
    QTabWidget *m_tabs;
    CHemraRecordset *m_record = nullptr;
    QStringList m_classes;
    QFont m_font;
    int m_shownTab = -1;
};
