#pragma once

#include <QWidget>

class CHemraDoc;
class CTestLeftView;
class CTestRightView;
class QSplitter;

// The graphic layout of the test screen: a splitter (id 0xE900) with the live chart view
// on the left and the record editor pane on the right. The frame's initial update reaches
// the panes and their children by itself (ViewFactory::SendInitialUpdate).
class CTestContainView : public QWidget
{
    Q_OBJECT

public:
    explicit CTestContainView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);

    // The left pane's first width for a screen of that width: (2 x width - 400) / 3.
    static int InitialLeftWidth(int screenWidth) { return (2 * screenWidth - 400) / 3; }

    QSplitter *Splitter() const { return m_splitter; }
    CTestLeftView *Left() const { return m_left; }
    CTestRightView *Right() const { return m_right; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QSplitter *m_splitter = nullptr;
    CTestLeftView *m_left = nullptr;
    CTestRightView *m_right = nullptr;
    bool m_sized = false;
};
