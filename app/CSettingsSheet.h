#pragma once

#include <QDialog>
#include <QList>

class CSettingsPage;
class QTabWidget;

// The settings sheet: caption "设置", one tab a page, "确定" and "取消".
class CSettingsSheet : public QDialog
{
    Q_OBJECT

public:
    explicit CSettingsSheet(QWidget *parent = nullptr);

    // The sheet owns the page.
    void addPage(CSettingsPage *page, const QString &title);
    QList<CSettingsPage *> pages() const { return m_pages; }

public slots:
    void accept() override;

private:
    QTabWidget *m_tabs = nullptr;
    QList<CSettingsPage *> m_pages;
};
