/*
 * Collects matching log lines by replacing Qt's process-wide message handler. The handler is a
 * plain function without user data, so s_self leads it to the live object; there is one such
 * pointer, so captures must not overlap.
 */
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

// The lines logged in one category while it lives, from any thread; the handler before it
// gets every line as well.
class LogCapture
{
public:
    explicit LogCapture(const char *category) : m_category(category)
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        // Cleared only after the old handler is back; until then the handler needs it to reach
        // m_previous.
        s_self = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (LogCapture *self = s_self) {
            // Compares the full category name, so "a.b" does not match "a".
            if (context.category && self->m_category == context.category) {
                std::lock_guard lock(self->m_mutex);
                self->m_lines << text;
            }
            // Runs after the lock is released, so the earlier handler may itself call lines().
            if (self->m_previous)
                self->m_previous(type, context, text);
        }
    }

    static inline LogCapture *s_self = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;   // guards m_lines
    QStringList m_lines;
};
