#pragma once

#include <QDialog>

class IFrameDocument;
class QLabel;
class QListWidget;

// The about box: the program's name and version, and the analyser units' versions while
// the analyser is connected.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 100;
    static constexpr int IDC_NAME = 1000;
    static constexpr int IDC_VERSION = 1001;
    static constexpr int IDC_UNITS = 1020;

    CAboutDlg(IFrameDocument *document, QWidget *parent = nullptr);

    QString NameText() const;
    QString VersionText() const;
    QListWidget *UnitList() const { return m_units; }

private:
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
    QListWidget *m_units = nullptr;
};
