#pragma once

#include <QDialog>

class QLabel;

// The modeless progress dialog of both print paths: the document, the printer, the port
// and the page being printed, with Cancel to stop the job between pages.
class CPrintingDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_DOCNAME = 201;
    static constexpr int IDC_PRINTERNAME = 202;
    static constexpr int IDC_PORTNAME = 203;
    static constexpr int IDC_PAGENUM = 204;

    // Clears the user-abort flag; shown at once over the parent.
    CPrintingDialog(const QString &document, const QString &printer, const QString &port,
                    QWidget *parent = nullptr);

    void SetPage(unsigned page);
    QString PageText() const;

    // The user-abort flag of the process, set by Cancel.
    static bool UserAbort();
    static void SetUserAbort(bool abort);
    // Pumps waiting events while the job is not aborted; false once it is.
    static bool AbortProc();

public slots:
    void reject() override;

private:
    QLabel *m_page = nullptr;
};

// Keeps a window disabled while a job prints, whatever way the job ends.
class DisabledWindow
{
public:
    explicit DisabledWindow(QWidget *window);
    ~DisabledWindow();
    DisabledWindow(const DisabledWindow &) = delete;
    DisabledWindow &operator=(const DisabledWindow &) = delete;

private:
    QWidget *m_window;
};
