#pragma once

#include "platform/CPrompter.h"

#include <QList>
#include <mutex>

// The prompter of the start-up: until the main window is up, message boxes are queued and
// their callers get -1 at once (neither IDOK nor IDYES). setMainWindowUp() shows the
// queue in the order raised and lets later messages through; when the start-up is
// abandoned, the owner calls flush() before the program ends so nothing raised is lost.
// Dialogs other than message boxes always go straight to the inner prompter.
class CQueuedPrompter : public CPrompter
{
public:
    struct Message
    {
        QString text;
        QString caption;
        UINT type = MB_OK;
    };

    // inner shows the messages; it must outlive this prompter.
    explicit CQueuedPrompter(CPrompter &inner);

    int messageBox(const QString &text, const QString &caption, UINT type) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    bool printDialog(QPrinter *printer, QWidget *parent) override;
    bool openUrl(const QUrl &url) override;
    bool chooseColor(QWidget *parent, quint32 &colour) override;
    bool chooseDataSource(QWidget *parent, const QStringList &dataSources,
                          QString &connectString) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &path) override;

    bool isMainWindowUp() const;
    // From now on messages are shown at once; the queue is shown first.
    void setMainWindowUp();
    // Shows every queued message in order and empties the queue.
    void flush();
    QList<Message> queued() const;

private:
    CPrompter &m_inner;
    mutable std::mutex m_mutex;   // guards m_up and m_queue
    bool m_up = false;
    QList<Message> m_queue;
};
