#pragma once

#include <QDialog>
#include <QList>

class CSettingsPage;
class QPushButton;
class QTabWidget;

// A settings sheet: one tab a page, "确定" and "取消", and with withApply an Apply button
// that a change on any page enables.
class CSettingsSheet : public QDialog
{
    Q_OBJECT

public:
    explicit CSettingsSheet(QWidget *parent = nullptr, const QString &caption = QStringLiteral("设置"),
                            bool withApply = false);

    // The sheet owns the page.
    void addPage(CSettingsPage *page, const QString &title);
    QList<CSettingsPage *> pages() const { return m_pages; }
    QPushButton *applyButton() const { return m_apply; }

    // Validates every page and runs their OnOK; false when a page refused.
    bool Apply();

public slots:
    void accept() override;
    void reject() override;

private:
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_apply = nullptr;
    QList<CSettingsPage *> m_pages;
};
