#pragma once

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// A property grid: group lines and value lines in a tree, a name column and a value
// column whose editable cells the operator edits in place, and a footer that shows the
// name and description of the current line. A line may offer a drop-down of options. Lines may be subclasses of QTreeWidgetItem.
// Used on the UI thread only.
class CPropertyGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kNameColumn = 0;
    static constexpr int kValueColumn = 1;
    // The value column's role that holds a line's options (a QStringList).
    static constexpr int kOptionsRole = Qt::UserRole + 101;
    // The value column's role that holds the most characters a line's editor takes (an
    // int; none or 0: no limit).
    static constexpr int kMaxLengthRole = Qt::UserRole + 102;

    explicit CPropertyGrid(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QLabel *descriptionLabel() const { return m_description; }

    // Appends line under parent (top level when null); the grid owns it.
    void AddLine(QTreeWidgetItem *line, QTreeWidgetItem *parent = nullptr);
    // A group line: bold, no value of its own unless set.
    QTreeWidgetItem *AddGroup(const QString &name, QTreeWidgetItem *parent = nullptr);
    static void SetEditable(QTreeWidgetItem *line, bool editable);
    static void SetDescription(QTreeWidgetItem *line, const QString &description);
    // The entries of the line's drop-down; a line with options is edited in an editable
    // combo box, any other in a line edit.
    static void SetOptions(QTreeWidgetItem *line, const QStringList &options);
    static QStringList Options(const QTreeWidgetItem *line);
    // Shows a value without it counting as an edit.
    void SetValue(QTreeWidgetItem *line, const QString &value);
    // The topmost group above line (line itself when it is top level).
    static QTreeWidgetItem *TopGroup(QTreeWidgetItem *line);
    // Ends an edit in place: its text is committed (valueEdited) or thrown away.
    void EndEdit(bool commit);

signals:
    // The operator changed a value in place; the line still shows the typed text.
    void valueEdited(QTreeWidgetItem *line, const QString &text);
    // The editor of a limited line took only its size of a paste or of the keys typed.
    void textCut(QWidget *editor, int size);

private:
    void ShowDescription(QTreeWidgetItem *line);

    QTreeWidget *m_tree = nullptr;
    QLabel *m_description = nullptr;
};
