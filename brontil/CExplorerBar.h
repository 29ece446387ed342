#pragma once

#include "brontil/CControlBarEx.h"

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

// A resizable docking bar that stacks child widgets (views, toolbars) as bands under a
// caption band holding the bar's title and a close button ("关闭") that hides the bar.
class CExplorerBar : public CControlBarEx
{
    Q_OBJECT

public:
    // Makes a view as a child of the given parent, or nullptr.
    using ViewFactory = std::function<QWidget *(QWidget *parent)>;

    explicit CExplorerBar(QWidget *parent = nullptr);
    ~CExplorerBar() override;

    // A band for the child at the end of the stack, with a title line when one is given.
    bool AddBar(QWidget *child, const QString &title = QString());
    // Removes the band of that child; the child is handed back to the caller unparented.
    void RemoveBar(QWidget *child);
    // Makes a view with the factory and adds it as a band; a child of the view named
    // "toolbar" is put in a band of its own above it. nullptr when the factory fails.
    virtual QWidget *CreateView(const ViewFactory &factory, unsigned id);

    QToolButton *CloseButton() const { return m_closeButton; }
    int BandCount() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_bands = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_caption = nullptr;
    QToolButton *m_closeButton = nullptr;
};
