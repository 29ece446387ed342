#pragma once

#include <QDialog>

class QPlainTextEdit;

// A read-only window of the workstation with a record's raw curve as text; nothing is
// written to a file. Closes itself and is deleted when closed.
class RawDataWindow : public QDialog
{
    Q_OBJECT

public:
    RawDataWindow(const QString &title, const QString &text, QWidget *parent = nullptr);
    QString Text() const;

    // Opens one such window, not modal.
    static RawDataWindow *Show(const QString &title, const QString &text, QWidget *parent);

private:
    QPlainTextEdit *m_text;
};
