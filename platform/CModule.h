#pragma once

#include <QString>

// One loaded shared object (dlopen), unloaded when the object goes. Exports are looked up
// by name: a required export that is missing makes require() fail with a message naming
// it; an optional one simply stays null.
class CModule
{
public:
    CModule() = default;
    // Loads path at once (check isOpen() and errorString()).
    explicit CModule(const QString &path);
    ~CModule();
    CModule(CModule &&other) noexcept;
    CModule &operator=(CModule &&other) noexcept;
    CModule(const CModule &) = delete;
    CModule &operator=(const CModule &) = delete;

    // Loads with every symbol bound now, kept local to the module. A bare name is
    // searched for as dlopen does. Unloads what was loaded before. With keepMapped the
    // code stays in memory after close(): a module may have left objects behind (Qt
    // objects, registered types) whose code must outlive the handle.
    bool open(const QString &path, QString *error = nullptr, bool keepMapped = false);
    // As open, for a module file of the workstation: loaded only when it passes
    // ModuleFolder's check, and through the very descriptor that was checked, so the file
    // cannot be swapped between the check and the load.
    bool openTrusted(const QString &path, QString *error = nullptr, bool keepMapped = false);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    const QString &path() const { return m_path; }
    const QString &errorString() const { return m_error; }
    void *handle() const { return m_handle; }

    // The file a module loaded by openTrusted came from, given the name the loader knows
    // it by ("/proc/self/fd/N"); empty for any other name.
    static QString fileLoadedAs(const QString &loaderName);

    // The address of an export, nullptr when missing.
    void *symbol(const char *name) const;

    template <typename Fn>
    bool require(const char *name, Fn *&fn, QString *error = nullptr) const
    {
        fn = reinterpret_cast<Fn *>(symbol(name));
        if (fn)
            return true;
        if (error)
            *error = missingExport(name);
        return false;
    }

    template <typename Fn>
    bool optional(const char *name, Fn *&fn) const
    {
        fn = reinterpret_cast<Fn *>(symbol(name));
        return fn != nullptr;
    }

private:
    bool load(const QByteArray &name, QString *error, bool keepMapped);
    QString missingExport(const char *name) const;

    void *m_handle = nullptr;
    QString m_path;
    QString m_error;
};
