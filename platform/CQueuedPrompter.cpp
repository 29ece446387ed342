/*
 * Holds back message boxes until the main window is up and passes everything else straight to the
 * inner prompter. messageBox() either appends to the queue or forwards, depending on m_up;
 * setMainWindowUp() turns the flag and then drains the queue through flush(). The mutex covers the
 * flag and the queue, but is never held while the inner prompter runs.
 */
#include "platform/CQueuedPrompter.h"

CQueuedPrompter::CQueuedPrompter(CPrompter &inner)
    : m_inner(inner)
{
}

int CQueuedPrompter::messageBox(const QString &text, const QString &caption, UINT type)
{
    {
        // Test and append share one lock, so a message cannot slip into the queue after
        // setMainWindowUp() has turned the flag and drained it.
        std::lock_guard lock(m_mutex);
        if (!m_up) {
            m_queue.append({text, caption, type});
            return -1;
        }
    }
    return m_inner.messageBox(text, caption, type);
}

QString CQueuedPrompter::openFileName(QWidget *parent, const QString &caption, const QString &path,
                                      const QString &filter)
{
    return m_inner.openFileName(parent, caption, path, filter);
}

QString CQueuedPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                      const QString &filter)
{
    return m_inner.saveFileName(parent, caption, path, filter);
}

bool CQueuedPrompter::printDialog(QPrinter *printer, QWidget *parent)
{
    return m_inner.printDialog(printer, parent);
}

bool CQueuedPrompter::openUrl(const QUrl &url)
{
    return m_inner.openUrl(url);
}

bool CQueuedPrompter::isMainWindowUp() const
{
    std::lock_guard lock(m_mutex);
    return m_up;
}

void CQueuedPrompter::setMainWindowUp()
{
    {
        std::lock_guard lock(m_mutex);
        // Turned before the flush, so a message raised by a box being shown goes to the inner
        // prompter instead of back into the queue.
        m_up = true;
    }
    flush();
}

void CQueuedPrompter::flush()
{
    // One at a time and outside the lock: a shown box may raise another message.
    for (;;) {
        Message next;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.isEmpty())
                return;
            // Taken out before it is shown, so a nested flush() goes on with the next message and
            // shows none twice.
            next = m_queue.takeFirst();
        }
        m_inner.messageBox(next.text, next.caption, next.type);
    }
}

QList<CQueuedPrompter::Message> CQueuedPrompter::queued() const
{
    std::lock_guard lock(m_mutex);
    return m_queue;
}

bool CQueuedPrompter::chooseDataSource(QWidget *parent, const QStringList &dataSources,
                                       QString &connectString)
{
    return m_inner.chooseDataSource(parent, dataSources, connectString);
}

QString CQueuedPrompter::chooseFolder(QWidget *parent, const QString &caption, const QString &path)
{
    return m_inner.chooseFolder(parent, caption, path);
}

bool CQueuedPrompter::chooseColor(QWidget *parent, quint32 &colour)
{
    return m_inner.chooseColor(parent, colour);
}
