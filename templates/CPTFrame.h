#pragma once

#include "templates/CPTView.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class CPTDoc;
class CPTDocTemplate;
class CToolBox;
class QAction;
class QColorDialog;
class QComboBox;
class QDockWidget;
class QMenu;
class QToolBar;
class QToolButton;

// Command ids of the designer.
inline constexpr int ID_PT_SAVE = 32801;
inline constexpr int ID_PT_SAVE_AS = 32802;
inline constexpr int ID_PT_EXIT = 32803;
inline constexpr int ID_PT_OPEN = 32805;
inline constexpr int ID_PT_TEXT_COLOR = 32806;
inline constexpr int ID_PT_PEN_COLOR = 32807;
inline constexpr int ID_PT_FILL_COLOR = 32808;
inline constexpr int ID_PT_TOOL_POINTER = 32809;   // to 32813: pointer, line, rect, ellipse, text
inline constexpr int ID_PT_TOOL_TEXT = 32813;
inline constexpr int ID_PT_LINE_WIDTH = 32814;
inline constexpr int ID_PT_LINE_DASH = 32815;
inline constexpr int ID_PT_FACE_NAME = 32817;
inline constexpr int ID_PT_FONT_SIZE = 32818;
inline constexpr int ID_PT_ZOOM = 32819;
inline constexpr int ID_PT_BOLD = 32820;
inline constexpr int ID_PT_ITALIC = 32821;
inline constexpr int ID_PT_UNDERLINE = 32822;
inline constexpr int ID_PT_ALIGN_NEAR = 32839;     // to 32841
inline constexpr int ID_PT_VALIGN_NEAR = 32842;    // to 32844
inline constexpr int ID_PT_INSERT_IMAGE = 32845;
inline constexpr int ID_PT_WHOLE_PAGE = 32847;
inline constexpr int ID_PT_ALIGN_LEFT = 32860;     // to 32866
inline constexpr int ID_PT_SAME_SIZE = 32866;
inline constexpr int ID_PT_TOOLBAR = 59392;
inline constexpr int ID_PT_OBJECT_BAR = 59500;
inline constexpr int ID_PT_ALIGN_BAR = 59501;

// The template designer's window: menus, the toolbars "标准" and "对齐", the object bar,
// and the view of one template. It keeps the format defaults every new object receives
// and carries out the format commands on the selection, each as one undo step.
class CPTFrame : public QMainWindow
{
    Q_OBJECT

public:
    struct Defaults
    {
        QString faceName = QStringLiteral("宋体");
        QString fontSize = QStringLiteral("9");
        bool bold = false, italic = false, underline = false;
        quint32 textColor = 0x000000, penColor = 0x000000, fillColor = 0xFFFFFF;
        int alignment = 1, lineAlignment = 1;
        int penWidth = 0;   // hundredths of a millimetre
        int dashStyle = 0;
        QString zoomText = QStringLiteral("100%");
    };

    // The 70 colours of the colour buttons (COLORREF), ten a row.
    static const quint32 kPalette[70];

    // Opens a template (empty path: a new one). mmPerPixel 0: from the screen.
    CPTFrame(const QString &path, CPTDocTemplate *library, QWidget *parent = nullptr, float mmPerPixel = 0);
    ~CPTFrame() override;
    // False when the template could not be read (the message was shown).
    bool IsOpen() const { return m_open; }

    CPTDoc *Document() const { return m_doc.get(); }
    CPTView *View() const { return m_view; }
    CToolBox *ToolBox() const { return m_toolBox; }
    QAction *Command(int id) const { return m_commands.value(id); }
    Defaults &GetDefaults() { return m_defaults; }
    QString Title() const;

    // The glyph a command's tool bar icon shows (empty: none).
    static QString CommandGlyph(int id);

    void ApplyDefaults(CPTBase &object) const;
    void ShowZoom(const QString &text);
    void OnToolClicked();
    void ResetTool();
    void UpdateCommandUI();
    void UpdateCaption();

    // Format commands.
    void SetTextColor(quint32 colour);
    void SetPenColor(quint32 colour);
    void SetFillColor(quint32 colour);
    void SetFaceName(const QString &name);
    void SetFontSizeText(const QString &text);
    void OnBold();
    void OnItalic();
    void OnUnderline();
    void SetAlignment(int alignment);
    void SetLineAlignment(int alignment);
    void SetLineWidth(int hundredths);   // -1: nothing
    void SetDashStyle(int style);        // -1: nothing
    void OnAlign(int id);
    bool Save();
    bool SaveAs();
    void OnInsertImage();

    // Test seams: how the popups and the modal dialogs run (null: for real).
    std::function<QAction *(QMenu &, QPoint)> m_popupRunner;
    std::function<int(QDialog &)> m_dialogRunner;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *AddCommand(int id, const QString &text, const QKeySequence &key = {});
    void CreateMenus();
    void CreateToolBars();
    void BuildObjectBar();
    QToolButton *ColourButton(int id, const QString &text, quint32 colour);
    // Pushes one record of the kind for the selection and applies a change to each
    // selected object; false (nothing pushed) with an empty selection.
    template <class Record, class Change> bool ChangeSelection(Change change);
    void OpenOtherTemplate();
    void ToggleStyle(bool &fallback, bool (CPTBase::*is)() const, void (CPTBase::*set)(bool));
    int RunDialog(QDialog &dialog);
    // Where the popup of a tool bar command opens, in screen pixels.
    QPoint PopupPoint(int id) const;

    std::unique_ptr<CPTDoc> m_doc;
    CPTDocTemplate *m_library;
    QString m_path;
    bool m_open = true;
    CPTView *m_view = nullptr;
    CToolBox *m_toolBox = nullptr;
    QDockWidget *m_objectBar = nullptr;
    QToolBar *m_standardBar = nullptr;
    QToolBar *m_alignBar = nullptr;
    QComboBox *m_faceCombo = nullptr;
    QComboBox *m_sizeCombo = nullptr;
    QComboBox *m_zoomCombo = nullptr;
    QHash<int, QAction *> m_commands;
    Defaults m_defaults;
    int m_toolIndex = 0, m_toolPage = 0;
};
