#pragma once

#include "screens/CGroupView.h"

class QPlainTextEdit;

// The record's free-text result analysis ("结果分析") in a multi-line box (child id 100):
// the stored text, or the analysis composed from the results while none is stored. A
// changed text is written when the box loses the focus or the view is deactivated; an
// emptied one stores Null, so the composed text follows the results again. Shows no grid.
class CGroupAnalyseView : public CGroupView
{
    Q_OBJECT

public:
    static constexpr int kEditId = 100;

    explicit CGroupAnalyseView(QWidget *parent = nullptr);
    ~CGroupAnalyseView() override;

    // Binds the record and shows its analysis (the classes are not used).
    void Fill(CHemraRecordset *record, const QStringList &classes) override;
    // Puts the caret into the text.
    void BeginEdit() override;
    void CommitEdit() override { SaveText(); }
    void OnActivateView(bool activate) override;

    QPlainTextEdit *Edit() const { return m_edit; }
    // Writes a changed text into the record; a failed write keeps the text marked
    // changed, so the next loss of focus tries again.
    void SaveText();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPlainTextEdit *m_edit = nullptr;
};
