/*
 * Replays scripted answers to dialog calls. The answer methods fill first-in, first-out queues;
 * each dialog method records its call, then takes the front entry, or falls back to a default or a
 * cancel when its queue is empty. Every method here holds m_mutex for its whole body, and as that
 * mutex is not recursive, none may call another that locks it.
 */
#include "support/CScriptedPrompter.h"

#include <QPrinter>

void CScriptedPrompter::answer(int id)
{
    std::lock_guard lock(m_mutex);
    m_answers.enqueue(id);
}

void CScriptedPrompter::answerFile(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_files.enqueue(path);
}

// Queues an empty file name with the answer, so that both print queues stay the same length and
// their entries pair up.
void CScriptedPrompter::answerPrint(bool ok)
{
    std::lock_guard lock(m_mutex);
    m_prints.enqueue(ok);
    m_printFiles.enqueue(QString());
}

void CScriptedPrompter::answerPrintToFile(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_prints.enqueue(true);
    m_printFiles.enqueue(path);
}

QList<CScriptedPrompter::Call> CScriptedPrompter::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

QStringList CScriptedPrompter::messages() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const Call &call : m_calls) {
        if (call.kind == Kind::MessageBox)
            out << call.text;
    }
    return out;
}

void CScriptedPrompter::clear()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
    m_files.clear();
    // Both print queues must be emptied together, or later answers would pair with stale file
    // names.
    m_prints.clear();
    m_printFiles.clear();
    m_colours.clear();
    m_folders.clear();
    m_calls.clear();
}

int CScriptedPrompter::messageBox(const QString &text, const QString &caption, UINT type)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::MessageBox, text, caption, type, {}});
    return m_answers.isEmpty() ? defaultAnswer(type) : m_answers.dequeue();
}

// Takes from the same queue as saveFileName, so paths must be queued in the order in which open
// and save dialogs appear.
QString CScriptedPrompter::openFileName(QWidget *, const QString &caption, const QString &path,
                                        const QString &filter)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::OpenFile, caption, {}, 0, path, filter});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString CScriptedPrompter::saveFileName(QWidget *, const QString &caption, const QString &path,
                                        const QString &filter)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::SaveFile, caption, {}, 0, path, filter});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

bool CScriptedPrompter::printDialog(QPrinter *printer, QWidget *)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::Print, {}, {}, 0, {}});
    if (m_prints.isEmpty())
        return false;
    // Taken even for a refusal, since each print answer has one file entry; an empty name leaves
    // the printer's settings as they were.
    const QString file = m_printFiles.dequeue();
    if (!file.isEmpty() && printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
    }
    return m_prints.dequeue();
}

bool CScriptedPrompter::openUrl(const QUrl &url)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::OpenUrl, url.toString(), {}, 0, {}});
    return true;
}

void CScriptedPrompter::answerColor(quint32 colour)
{
    std::lock_guard lock(m_mutex);
    m_colours.enqueue(colour);
}

bool CScriptedPrompter::chooseColor(QWidget *, quint32 &colour)
{
    std::lock_guard lock(m_mutex);
    // Records the colour passed in, in decimal: 0xFF becomes "255".
    m_calls.append({Kind::Color, QString::number(colour), {}, 0, {}});
    if (m_colours.isEmpty())
        return false;
    colour = m_colours.dequeue();
    return true;
}

void CScriptedPrompter::answerDataSource(const QString &connectString)
{
    std::lock_guard lock(m_mutex);
    m_dataSources.enqueue(connectString);
}

QStringList CScriptedPrompter::offeredDataSources() const
{
    std::lock_guard lock(m_mutex);
    return m_offered;
}

bool CScriptedPrompter::chooseDataSource(QWidget *, const QStringList &dataSources,
                                         QString &connectString)
{
    std::lock_guard lock(m_mutex);
    // Records the string passed in, before an answer overwrites it.
    m_calls.append({Kind::DataSource, connectString, {}, 0, {}});
    // Kept even when the chooser is cancelled; each call replaces the previous list.
    m_offered = dataSources;
    if (m_dataSources.isEmpty())
        return false;
    connectString = m_dataSources.dequeue();
    return true;
}

void CScriptedPrompter::answerFolder(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_folders.enqueue(path);
}

QString CScriptedPrompter::chooseFolder(QWidget *, const QString &caption, const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_calls.append({Kind::Folder, caption, {}, 0, path});
    // Folders have their own queue, so answerFile has no effect here; an empty string stands for
    // cancel.
    return m_folders.isEmpty() ? QString() : m_folders.dequeue();
}
