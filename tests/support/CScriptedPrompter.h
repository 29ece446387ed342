#pragma once

#include "platform/CPrompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>
#include <mutex>

// The prompter of the tests: answers come from queues the test fills, and every call is
// recorded. An unscripted message box gets its default button's answer, an unscripted
// file dialog is cancelled, an unscripted print or colour dialog is cancelled, and openUrl succeeds
// without opening anything. Safe to call from worker threads.
class CScriptedPrompter : public CPrompter
{
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, Print, OpenUrl, Color, DataSource, Folder };
    struct Call
    {
        Kind kind;
        QString text;      // the message, or the dialog's caption, or the address
        QString caption;   // the message box's caption
        UINT type = 0;     // the message box's type
        QString path;      // the file dialog's start path
        QString filter;    // the file dialog's filter
    };

    void answer(int id);                 // next message box answer
    void answerFile(const QString &path);  // next file dialog answer
    void answerPrint(bool ok);           // next print dialog answer
    void answerColor(quint32 colour);    // next colour dialog picks this COLORREF
    // The next data-source chooser answers with this connect string; unanswered: cancel.
    void answerDataSource(const QString &connectString);
    QStringList offeredDataSources() const; // the sources the last chooser listed
    // The next folder chooser answers with this path; unanswered: cancel.
    void answerFolder(const QString &path);
    // The next print dialog answers OK with printing to that file chosen (PDF).
    void answerPrintToFile(const QString &path);

    QList<Call> calls() const;
    QStringList messages() const;        // texts of every message box, in order
    void clear();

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

private:
    mutable std::mutex m_mutex;   // guards everything below
    QQueue<int> m_answers;
    QQueue<QString> m_files;
    QQueue<bool> m_prints;
    QQueue<quint32> m_colours;
    QQueue<QString> m_dataSources;
    QStringList m_offered;
    QQueue<QString> m_folders;
    QQueue<QString> m_printFiles;        // one a print answer; empty: no file chosen
    QList<Call> m_calls;
};
